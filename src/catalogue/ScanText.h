#pragma once
// Text-like files: which files have their content indexed, and the extract stored
// for them.
//
// A file is read for its content when its first kSniffBytes hold no NUL byte and
// look like text:
// - a known text extension (plain text, source code, HTML, XML, Markdown, data
//   and configuration formats): at most 10 % control bytes (other than tab, line
//   ends, form feed and vertical tab);
// - a known binary extension (images, archives, office documents, executables,
//   media, PDF): never;
// - any other name: at most 1 % control bytes, and valid UTF-8 (a sequence cut
//   by the end of the sniffed bytes counts as valid) or at most 5 % bytes of
//   80 to FF (text in a single-byte code page).
// Without an extension, content starting with an HTML doctype or <html> is HTML,
// content starting with <?xml is XML.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kSniffBytes = 4096;

enum class ETextKind {
    None,    // binary, or not text enough: names only
    Plain,   // text and source code
    Markup,  // XML and its relatives: tags are not words
    Html,    // tags are not words; the extract keeps its HTML
};

// The lower-case extension of a file name (after its last dot, not counting a dot
// that begins the name); empty when there is none.
std::string LowerCaseExtension(std::string_view name);

// Whether files of this extension (LowerCaseExtension) are never read.
bool IsBinaryExtension(std::string_view extension);

// The extensions whose files are read as text when they look like text, in byte
// order, each followed by ";" (files without a known extension are sniffed too).
std::string TextExtensionList();

// The kind of a file from its name and its first bytes (`head`, at most
// kSniffBytes; `headIsWhole` when the file ends there).
ETextKind SniffText(std::string_view name, std::string_view head, bool headIsWhole);

// The extract of a text file's content, at most `maxBytes` bytes, not ending inside
// a UTF-8 character; no byte order mark. Plain text and XML: the first bytes. HTML:
// the document from its <body> tag on (the whole document when it has none),
// after an "<html>" when the document holds none, so the gateway recognises it
// and shows it converted to text.
std::string MakeExtract(ETextKind kind, std::string_view content, std::size_t maxBytes);

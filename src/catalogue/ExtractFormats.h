#pragma once
// The document formats whose text catalogue scan reads through its worker
// process (ExtractorProcess.h), and the largest file of each that is read.

#include <cstdint>
#include <string>
#include <string_view>

enum class EDocumentFormat : std::uint8_t {
    None = 0,
    Pdf = 1,
    OpenDocument = 2,  // odt, ods, odp, odg and their templates: content.xml
    WordXml = 3,       // docx, docm, dotx: word/document.xml
    SheetXml = 4,      // xlsx, xlsm: xl/sharedStrings.xml
    SlidesXml = 5,     // pptx, ppsx: ppt/slides/slideN.xml in slide order
    Epub = 6,          // the XHTML members, in archive order
    Rtf = 7,
    Archive = 8,  // zip, tar (plain or compressed), 7z, ISO, cpio: members (ArchiveListing.h)
    Audio = 9,    // mp3, ogg, oga, opus, flac, m4a, m4b: tags (DocumentTags.h)
    Photo = 10,   // jpg, jpeg, jpe: EXIF
};

// The formats whose text is made of tags (TagText.h).
inline bool IsTagFormat(EDocumentFormat format) {
    return format == EDocumentFormat::Audio || format == EDocumentFormat::Photo;
}

// The format of files with this lower-case extension (LowerCaseExtension), or None.
EDocumentFormat DocumentFormatOf(std::string_view extension);

// The format of a file by its name: DocumentFormatOf its extension, and Archive
// for a compressed tar ("x.tar.gz", "x.tar.xz", ...).
EDocumentFormat FileFormatOf(std::string_view name);

// The largest file of a format whose text is read; larger ones keep their name only.
std::uint64_t DocumentSizeCap(EDocumentFormat format);

// The extensions DocumentFormatOf knows, in byte order, each followed by ";".
std::string_view DocumentExtensionList();

// The extensions whose files' content a scan reads: the document formats' (not
// the archives') and TextExtensionList's, in byte order, each followed by ";"
// (INDEX.IDX's Extensions).
std::string ContentExtensionList();

// Which files are read as text, and their extracts.

#include <gtest/gtest.h>

#include <string>

#include "catalogue/ScanText.h"

// SniffText takes the name, the first bytes read, and whether those bytes are the whole file. A
// known extension decides the kind even against the content. Without one, the content is sniffed:
// a byte-order mark and spaces may come before a doctype, a NUL rejects the file, a larger share
// of control bytes is tolerated only under a text extension, isolated Latin-1 bytes pass, and
// invalid UTF-8 passes only under a text extension.
TEST(ScanText, Kinds) {
    const std::string prose = "Plain words on a line.\nAnother line.\n";
    const std::string latin1 = "caf\xE9 au lait, cr\xE8me, and a long enough line of plain text.";
    const std::string brokenUtf8 = "\xE9\xE9\xE9\xE9\xE9 words";
    const struct {
        std::string name;
        std::string head;
        ETextKind kind;
    } cases[] = {
        {"notes.txt", prose, ETextKind::Plain},
        {"main.CPP", prose, ETextKind::Plain},
        {"Makefile", prose, ETextKind::Plain},
        {".bashrc", prose, ETextKind::Plain},
        {"page.HTM", "<p>x</p>", ETextKind::Html},
        {"feed.xml", "<a/>", ETextKind::Markup},
        {"index", "\xEF\xBB\xBF  <!DOCTYPE HTML><p>x", ETextKind::Html},
        {"index", "<html lang=en>", ETextKind::Html},
        {"data", "<?xml version=\"1.0\"?><a/>", ETextKind::Markup},
        {"page.txt", "<html>", ETextKind::Plain},  // the extension decides
        {"photo.jpg", prose, ETextKind::None},
        {"report.pdf", "%PDF-1.4 plain looking start", ETextKind::None},
        {"notes.txt", std::string("text\0more", 9), ETextKind::None},
        {"notes.txt", "text" + std::string(3, '\x01'), ETextKind::None},  // 3 of 7
        {"notes.txt", prose + std::string(4, '\x1B'), ETextKind::Plain},  // 4 of 41
        {"unknown", prose + std::string(4, '\x1B'), ETextKind::None},     // above 1 %
        {"unknown", latin1, ETextKind::Plain},                            // 2 of 63
        {"unknown", brokenUtf8, ETextKind::None},
        {"unknown.txt", brokenUtf8, ETextKind::Plain},
        {"unknown", "caf\xC3\xA9 \xC3\xA9t\xC3\xA9 \xC3", ETextKind::Plain},  // cut by the sniff
    };
    // false says the head may have been cut, so an incomplete UTF-8 sequence at its end is not
    // held against it.
    for (const auto& c : cases)
        EXPECT_EQ(SniffText(c.name, c.head, false), c.kind) << c.name << " " << c.head;
    // When the file really ends there, a cut sequence is not UTF-8.
    EXPECT_EQ(SniffText("unknown", "caf\xC3\xA9 \xC3\xA9t\xC3\xA9 \xC3", true), ETextKind::None);
}

// The extension is the text after the last dot, lower-cased. A name whose only dot leads, a name
// without a dot and a trailing dot all give an empty extension.
TEST(ScanText, Extensions) {
    EXPECT_EQ(LowerCaseExtension("Report.Final.TXT"), "txt");
    EXPECT_EQ(LowerCaseExtension(".profile"), "");
    EXPECT_EQ(LowerCaseExtension("README"), "");
    EXPECT_EQ(LowerCaseExtension("trailing."), "");
    EXPECT_TRUE(IsBinaryExtension("zip"));
    EXPECT_FALSE(IsBinaryExtension("txt"));
    // The list separates extensions with ';' and ends with one, so a lookup of ";txt;" matches
    // whole entries.
    const std::string list = TextExtensionList();
    EXPECT_TRUE(list.starts_with("adoc;"));
    EXPECT_NE(list.find(";html;"), std::string::npos);
    EXPECT_NE(list.find(";txt;"), std::string::npos);
    EXPECT_TRUE(list.ends_with(";"));
}

// MakeExtract drops a byte-order mark and cuts at maxBytes without splitting a UTF-8 character:
// "ab" plus a 3-byte character cut at 4 keeps "ab". For HTML, the part before the body is dropped
// and "<html>" is put in front. At limit 9 the result is "<html><p>"; at limit 6 only "<html>"
// would fit, and that leaves an empty extract.
TEST(ScanText, Extracts) {
    const struct {
        ETextKind kind;
        std::string content;
        std::size_t maxBytes;
        std::string extract;
    } cases[] = {
        {ETextKind::Plain, "\xEF\xBB\xBFHello\r\nworld", 100, "Hello\r\nworld"},
        {ETextKind::Plain, "ab\xE2\x82\xAC", 4, "ab"},
        {ETextKind::Markup, "<a>text</a>", 6, "<a>tex"},
        {ETextKind::Html,
         "<!DOCTYPE html><HTML><head><style>x</style></head><BODY>Hi</BODY></HTML>", 100,
         "<html><BODY>Hi</BODY></HTML>"},
        {ETextKind::Html, "<html><p>No body</p></html>", 100, "<html><p>No body</p></html>"},
        {ETextKind::Html, "<p>Fragment</p>", 100, "<html><p>Fragment</p>"},
        {ETextKind::Html, "<html lang=\"en\"><p>x", 100, "<html><html lang=\"en\"><p>x"},
        {ETextKind::Html, "<p>Fragment</p>", 9, "<html><p>"},
        {ETextKind::Html, "<p>Fragment</p>", 6, ""},
        {ETextKind::Plain, "anything", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeExtract(c.kind, c.content, c.maxBytes), c.extract) << c.content;
}

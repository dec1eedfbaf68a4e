// The text of documents and the members of archives as the worker reads them, and
// the worker process itself: failures of one document, crashes and time-outs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "../support/TempDir.h"
#include "DocumentFixtures.h"
#include "catalogue/ArchiveListing.h"
#include "catalogue/DocumentText.h"
#include "catalogue/ExtractorProcess.h"
#include "catalogue/ScanText.h"

namespace {

namespace fs = std::filesystem;

// Owns a read-only descriptor for one test scope. A failed open leaves -1, which Fd() hands on
// unchanged so the call under test meets the bad descriptor. Only a non-negative descriptor is
// closed.
class TOpenFile {
  public:
    explicit TOpenFile(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~TOpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Fd() const { return fd_; }

  private:
    int fd_;
};

EDocumentFormat formatOf(const std::string& name) {
    return FileFormatOf(name);
}

// Writes the bytes under `name`, replacing any earlier file of that name, so the extension chooses
// the format. It then reads the file back through DocumentText, capped at maxBytes (1 MiB unless
// given).
std::string textOf(const TTempDir& dir, const std::string& name, const std::string& bytes,
                   std::size_t maxBytes = 1 << 20) {
    WriteFile(dir.File(name), bytes);
    TOpenFile file(dir.File(name));
    return DocumentText(file.Fd(), formatOf(name), maxBytes);
}

// Returns the runtime_error message, or "no failure" so that a missing throw fails the caller's
// find() check instead of ending the test. Other exception types pass through.
std::string failureOf(const TTempDir& dir, const std::string& name, const std::string& bytes) {
    try {
        textOf(dir, name, bytes);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no failure";
}

// The worker is run as a program, so the script gets a shebang and owner_all permissions, which
// make it executable by its owner.
void writeScript(const fs::path& path, const std::string& body) {
    WriteFile(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
}

}  // namespace

TEST(DocumentText, EachFormat) {
    TTempDir dir("gate-document-text");
    const struct {
        std::string name;
        std::string text;
    } expected[] = {
        {"letter.odt", "Odtword heading\nGreenhouse tomatoes & basil\n"},
        {"report.docx", "Docxword\nLighthouse keeper\n"},
        {"sheet.xlsx", "Xlsxword\nQuarterly\n"},
        {"talk.pptx", "Pptxword\nTenthslide\n"},  // slide order, not archive order
        {"book.epub", "Epubword\nChapter one\n"},
        {"menu.pdf", "Pdfword marmalade kitchen"},
        {"note.rtf", "Rtfword caf\xC3\xA9 \xE2\x82\xAC saffron\n"},
    };
    std::size_t i = 0;
    for (const auto& [name, bytes] : DocumentFixtures()) {
        // expected[] must follow the order of DocumentFixtures(), and this ASSERT stops the loop
        // at the first mismatch.
        ASSERT_EQ(name, expected[i].name);
        std::string text = textOf(dir, name, bytes);
        // Only the PDF text has its trailing blanks and control bytes trimmed before the
        // comparison, so whatever the PDF reader appends after the words is not checked.
        if (name == "menu.pdf") {
            while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
        }
        EXPECT_EQ(text, expected[i].text) << name;
        ++i;
    }
    // The text stops at the limit.
    EXPECT_EQ(textOf(dir, "report.docx", DocumentFixtures()[1].second, 5), "Docxw");
}

TEST(DocumentText, Failures) {
    TTempDir dir("gate-document-text");
    const struct {
        std::string name;
        std::string bytes;
        std::string reason;  // part of the message
    } cases[] = {
        {"empty.docx", MakeZip({{"word/other.xml", "<x/>"}}), "no text part"},
        {"notzip.odt", "PK this is no zip archive at all", "zip"},
        {"cut.docx", MakeZip({{"word/document.xml", std::string(5000, 'w')}}).substr(0, 60), "zip"},
        {"bad.pdf", "%PDF-1.4 nothing more", "PDF"},
        {"plain.rtf", "not rtf at all", "not an RTF document"},
    };
    // Each case only needs its reason somewhere in the message. failureOf runs a second time only
    // to show the whole message when the check fails.
    for (const auto& c : cases)
        EXPECT_NE(failureOf(dir, c.name, c.bytes).find(c.reason), std::string::npos)
            << c.name << ": " << failureOf(dir, c.name, c.bytes);

    const std::string locked =
        MakeZip({{"content.xml", "<text:p>Secret words</text:p>"}}, "password");
    // MakeZip returns an empty string when this libarchive cannot encrypt, and the encrypted case
    // is then skipped.
    if (!locked.empty()) {
        EXPECT_NE(failureOf(dir, "locked.odt", locked).find("encrypt"), std::string::npos)
            << failureOf(dir, "locked.odt", locked);
    }

    // A member that expands far beyond what its text could need is refused.
    const std::string bomb = MakeZip({{"word/document.xml", std::string(3 << 20, ' ')}});
    // Three MiB of blanks must compress below 64 KiB, so the member really expands many times
    // over. With a limit of 1000, the reader must stop with "size limit" instead of inflating all
    // of it.
    EXPECT_LT(bomb.size(), 64u << 10);
    WriteFile(dir.File("bomb.docx"), bomb);
    TOpenFile file(dir.File("bomb.docx"));
    try {
        DocumentText(file.Fd(), EDocumentFormat::WordXml, 1000);
        ADD_FAILURE() << "bomb read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("size limit"), std::string::npos) << e.what();
    }
}

// A per-document failure throws EExtractFailed, and the same worker object then serves the next
// call: the good file is read again after the bad one, and a limit of 6 cuts the text to "Worker".
TEST(ExtractorProcess, ReadsThroughTheWorkerAndSurvivesItsFailures) {
    TTempDir dir("gate-extractor");
    WriteFile(dir.File("note.rtf"), "{\\rtf1 Worker words}");
    WriteFile(dir.File("bad.pdf"), "%PDF broken");
    TOpenFile good(dir.File("note.rtf"));
    TOpenFile bad(dir.File("bad.pdf"));

    TExtractorProcess worker(DefaultExtractWorker(), std::chrono::seconds(60));
    EXPECT_EQ(worker.Extract(good.Fd(), EDocumentFormat::Rtf, 100), "Worker words");
    EXPECT_THROW(worker.Extract(bad.Fd(), EDocumentFormat::Pdf, 100), EExtractFailed);
    EXPECT_EQ(worker.Extract(good.Fd(), EDocumentFormat::Rtf, 6), "Worker");

    // A worker that crashes, and one that never answers, cost one document each.
    writeScript(dir.File("crash.sh"), "kill -SEGV $$");
    writeScript(dir.File("stall.sh"), "exec sleep 60");
    // The script kills itself with SIGSEGV. Calling it twice checks that the second call after a
    // crash runs again and is reported as "crashed" again, instead of failing some other way.
    TExtractorProcess crashing(dir.File("crash.sh"), std::chrono::seconds(60));
    for (int i = 0; i < 2; ++i) {
        try {
            crashing.Extract(good.Fd(), EDocumentFormat::Rtf, 100);
            ADD_FAILURE() << "no crash";
        } catch (const EExtractFailed& e) {
            EXPECT_NE(std::string(e.what()).find("crashed"), std::string::npos) << e.what();
        }
    }
    // A 200 ms limit against a 60 s sleep must end in "took longer". The 30 s bound below catches
    // a hang while leaving room for a slow machine.
    TExtractorProcess stalling(dir.File("stall.sh"), std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    try {
        stalling.Extract(good.Fd(), EDocumentFormat::Rtf, 100);
        ADD_FAILURE() << "no time-out";
    } catch (const EExtractFailed& e) {
        EXPECT_NE(std::string(e.what()).find("took longer"), std::string::npos) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));  // no hang

    // A worker path that does not exist throws std::system_error, which stays distinct from
    // EExtractFailed for a failed document.
    TExtractorProcess missing(dir.File("no-such-worker"), std::chrono::seconds(1));
    EXPECT_THROW(missing.Extract(good.Fd(), EDocumentFormat::Rtf, 100), std::system_error);
}

// The listing text is parsed back with ParseArchiveListing, and members come out in archive order.
// Each member carries whether it is a directory, its path, size, modification time, text kind and
// text, and the mtime checked is the one MakeArchive sets.
TEST(DocumentText, ArchiveMembers) {
    TTempDir dir("gate-document-text");
    const std::vector<TZipMember> members = {
        {"docs/", ""},
        {"docs/notes.txt", "Archived notes about the harbour"},
        {"../../escape.md", "# Escaping"},
        {"photo.png", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(100, '\0')},
        {"page.html", "<p>Tagged <b>page</b></p>"},
    };
    // The plain tar is also written as a.tar.gz. The name does not matter here because the format
    // is passed as Archive rather than taken from the name.
    for (const char* filter : {static_cast<const char*>(nullptr), "gzip", "none"}) {
        const std::string name = filter == nullptr ? "a.zip" : "a.tar.gz";
        WriteFile(dir.File(name), MakeArchive(members, nullptr, filter));
        TOpenFile file(dir.File(name));
        const std::vector<TArchiveMember> listed =
            ParseArchiveListing(DocumentText(file.Fd(), EDocumentFormat::Archive, 1 << 20));
        ASSERT_EQ(listed.size(), members.size()) << name;
        EXPECT_TRUE(listed[0].directory);
        EXPECT_EQ(listed[1].path, "docs/notes.txt");
        EXPECT_EQ(listed[1].kind, ETextKind::Plain);
        EXPECT_EQ(listed[1].text, members[1].bytes);
        EXPECT_EQ(listed[1].size, members[1].bytes.size());
        EXPECT_EQ(listed[1].modified, 1600000000);
        EXPECT_EQ(listed[2].path, "../../escape.md");  // cleaned by the scanner
        EXPECT_EQ(listed[3].kind, ETextKind::None);
        EXPECT_TRUE(listed[3].text.empty());
        EXPECT_EQ(listed[4].kind, ETextKind::Html);
    }

    // The text budget is shared by the members; a cut archive keeps what came
    // before the cut; what is no archive is refused.
    WriteFile(dir.File("b.zip"), MakeArchive(members));
    {
        TOpenFile file(dir.File("b.zip"));
        // With a shared budget of 10, docs/notes.txt takes the first 10 bytes ("Archived n"). The
        // later text member still appears in the listing but with no text.
        const auto listed =
            ParseArchiveListing(DocumentText(file.Fd(), EDocumentFormat::Archive, 10));
        ASSERT_EQ(listed.size(), members.size());
        EXPECT_EQ(listed[1].text, "Archived n");
        EXPECT_TRUE(listed[2].text.empty());
    }
    // A member path longer than a file system takes is left out.
    const std::vector<TZipMember> longNames = {{"a.txt", "a"},
                                               {std::string(5000, 'n') + ".txt", "n"},
                                               {std::string(4090, 'm') + ".txt", "m"}};
    // The 5000-character name is dropped. The 4094-byte name ("m" × 4090 plus ".txt") is kept,
    // which leaves two entries.
    WriteFile(dir.File("long.tar"), MakeArchive(longNames, nullptr, "none"));
    {
        TOpenFile file(dir.File("long.tar"));
        const auto listed =
            ParseArchiveListing(DocumentText(file.Fd(), EDocumentFormat::Archive, 1 << 20));
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_EQ(listed[0].path, "a.txt");
        EXPECT_EQ(listed[1].path, longNames[2].name);
    }
    const std::string tar = MakeArchive(members, nullptr, "none");
    // 1536 bytes are three 512-byte tar blocks. The test only requires that at least one member,
    // but not all of them, is listed from the cut file.
    WriteFile(dir.File("cut.tar"), tar.substr(0, 1536));
    {
        TOpenFile file(dir.File("cut.tar"));
        const auto listed =
            ParseArchiveListing(DocumentText(file.Fd(), EDocumentFormat::Archive, 1 << 20));
        EXPECT_GE(listed.size(), 1u);
        EXPECT_LT(listed.size(), members.size());
    }
    EXPECT_NE(failureOf(dir, "junk.zip", "this is not an archive").find("not a readable archive"),
              std::string::npos);
}

// Scans of trees holding documents, archives, music and photos: their words are
// found and their extracts stored, archive members become documents below their
// archive (nested ones to the depth asked), tags become words; a document that
// cannot be read, a crashing worker or a missing one leave it catalogued by
// name; several workers write the same index as one.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "DocumentFixtures.h"
#include "TagFixtures.h"
#include "catalogue/Scan.h"
#include "indexfiles/TContentIndexer.h"
#include "query/HitList.h"
#include "query/TIndexerFinder.h"

namespace fs = std::filesystem;

namespace {

// Observer handed to ScanDirectory by Scan: it keeps each warning's text so tests can count the
// warnings and look for a file name in them, drops progress reports, and never asks the scan to
// stop.
class TTestObserver : public TScanObserver {
  public:
    void Warning(std::string_view message) override { warnings.emplace_back(message); }
    void Progress(const TScanTotals&, std::string_view) override {}
    bool Interrupted() override { return false; }

    // Warnings in the order the scan reported them; Scan copies them into TScanned once
    // ScanDirectory has returned.
    std::vector<std::string> warnings;
};

// Whole words, ASCII case ignored.
TSearchResult FindAll(const fs::path& indexRoot, const std::string& query) {
    TSearchOptions options;
    // Callers pass the parent of the scanned index directories, such as tmp/indexes while the scan
    // wrote tmp/indexes/docs, so one search covers every index below it.
    options.indexRoot = indexRoot.string() + "/";
    options.caseSensitive = false;
    return TIndexerFinder(options).Search(query);
}

// The names of the files whose content (ranks below 100) holds `word`.
std::vector<std::string> ContentHits(const fs::path& indexRoot, const std::string& word) {
    const TSearchResult result = FindAll(indexRoot, word);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < result.hits.Count(); ++i) {
        const TSearchHit& hit = result.hits[i];
        // Hits on a file's own name are dropped, so the list holds only files found through their
        // content.
        if (hit.IsNameMatch()) continue;
        // Keeps what follows the last slash: ".../src/letter.odt" gives "letter.odt", and an
        // archive member stored as ".../bundle.tar.gz/inner/notes.txt" gives "notes.txt".
        names.push_back(hit.path.substr(hit.path.rfind('/') + 1));
    }
    return names;
}

struct TScanned {
    TScanTotals totals;
    std::vector<std::string> warnings;
};

// Options come by value, so each caller's settings are kept and only the two directories are
// filled in here; a fresh observer per call keeps one scan's warnings apart from another's.
TScanned Scan(const fs::path& src, const fs::path& index, TScanOptions options = {}) {
    options.sourceDir = src.string();
    options.indexDir = index.string();
    TTestObserver observer;
    TScanned scanned;
    // Totals are what ScanDirectory returns at the end of the scan; the warnings are copied only
    // after that.
    scanned.totals = ScanDirectory(options, observer);
    scanned.warnings = observer.warnings;
    return scanned;
}

// Builds the tree several tests share: every fixture document, one file that begins like a PDF but
// holds no document (the single document failure the tests expect), and a plain text file that is
// read even without a document worker.
void MakeTree(const fs::path& src) {
    fs::create_directories(src);
    for (const auto& [name, bytes] : DocumentFixtures()) WriteFile(src / name, bytes);
    WriteFile(src / "broken.pdf", "%PDF-1.4 and nothing of a document");
    WriteFile(src / "plain.txt", "Plainword among documents");
}

using Names = std::vector<std::string>;

}  // namespace

TEST(ScanDocuments, WordsOfEveryFormatAreFound) {
    TTempDir tmp("gate-scan-documents");
    MakeTree(tmp.Path() / "src");
    const TScanned scanned = Scan(tmp.Path() / "src", tmp.Path() / "indexes" / "docs");

    const fs::path root = tmp.Path() / "indexes";
    const struct {
        std::string word;
        Names files;
    } cases[] = {
        {"Odtword", {"letter.odt"}},
        {"Greenhouse", {"letter.odt"}},
        {"Docxword", {"report.docx"}},
        {"Lighthouse", {"report.docx"}},
        {"Xlsxword", {"sheet.xlsx"}},
        {"Pptxword", {"talk.pptx"}},
        {"Tenthslide", {"talk.pptx"}},
        {"Epubword", {"book.epub"}},
        {"Pdfword", {"menu.pdf"}},
        {"marmalade", {"menu.pdf"}},
        {"Rtfword", {"note.rtf"}},
        {"saffron", {"note.rtf"}},
        {"Plainword", {"plain.txt"}},
        // Not text of the documents: markup, field codes, style sheets, font tables.
        {"HYPERLINK", {}},
        {"Cssword", {}},
        {"Fontword", {}},
        {"office", {}},
    };
    // Each expected list holds one name or none, so the order in which ContentHits returns hits is
    // never checked here.
    for (const auto& c : cases) EXPECT_EQ(ContentHits(root, c.word), c.files) << c.word;

    // The seven document files of the cases above and plain.txt make 8 content files; broken.pdf
    // is counted as a failure instead.
    EXPECT_EQ(scanned.totals.contentFiles, 8u);
    EXPECT_EQ(scanned.totals.documentFailures, 1u);
    ASSERT_EQ(scanned.warnings.size(), 1u);
    EXPECT_NE(scanned.warnings[0].find("broken.pdf"), std::string::npos) << scanned.warnings[0];
    EXPECT_NE(scanned.warnings[0].find("not a readable PDF"), std::string::npos);

    // The extract is the start of the document's text.
    const TSearchResult found = FindAll(root, "Docxword");
    // The hit's document number is the key into the extract file IDX_CON.IDX of the index
    // directory the scan wrote, root/docs.
    ASSERT_EQ(found.hits.Count(), 1u);
    TContentIndexer extracts;
    extracts.Open((root / "docs" / "IDX_CON.IDX").string());
    EXPECT_EQ(extracts.GetContent(found.hits[0].document), "Docxword\nLighthouse keeper\n");
}

TEST(ScanDocuments, WithoutContentOrWorkerDocumentsKeepTheirNames) {
    TTempDir tmp("gate-scan-documents");
    const fs::path src = tmp.Path() / "src";
    MakeTree(src);
    const fs::path root = tmp.Path() / "indexes";

    TScanOptions off;
    // With content off nothing is read, not even plain.txt, and no document is opened, so none can
    // fail.
    off.content = false;
    TScanned scanned = Scan(src, root / "off", off);
    EXPECT_EQ(scanned.totals.contentFiles, 0u);
    EXPECT_EQ(scanned.totals.documentFailures, 0u);
    EXPECT_TRUE(ContentHits(root, "Docxword").empty());

    // No worker: one warning, documents by name, text files still read.
    fs::remove_all(root / "off");
    TScanOptions missing;
    missing.documentWorker = (tmp.Path() / "no-such-worker").string();
    scanned = Scan(src, root / "missing", missing);
    // Only plain.txt is read: text files need no worker, while the documents are catalogued by
    // name alone.
    EXPECT_EQ(scanned.totals.contentFiles, 1u);
    ASSERT_EQ(scanned.warnings.size(), 1u);
    EXPECT_NE(scanned.warnings[0].find("documents are kept by name only"), std::string::npos);
    EXPECT_EQ(ContentHits(root, "Plainword"), Names{"plain.txt"});
    EXPECT_TRUE(ContentHits(root, "Docxword").empty());

    // A worker that crashes on every document: each is counted and named, the
    // scan completes.
    fs::remove_all(root / "missing");
    // The script sends SIGSEGV to its own process, so every run of this worker ends by a signal.
    WriteFile(tmp.Path() / "crash.sh", "#!/bin/sh\nkill -SEGV $$\n");
    // owner_all gives the owner execute permission, which running the script as the worker
    // requires.
    fs::permissions(tmp.Path() / "crash.sh", fs::perms::owner_all);
    TScanOptions crashing;
    crashing.documentWorker = (tmp.Path() / "crash.sh").string();
    scanned = Scan(src, root / "crashing", crashing);
    // Eight failures and eight warnings: the seven fixture documents and broken.pdf, one each;
    // plain.txt is still read, as the next check shows.
    EXPECT_EQ(scanned.totals.documentFailures, 8u);
    EXPECT_EQ(scanned.warnings.size(), 8u);
    EXPECT_EQ(ContentHits(root, "Plainword"), Names{"plain.txt"});
}

TEST(ScanDocuments, ArchiveMembersAreDocumentsBelowTheArchive) {
    TTempDir tmp("gate-scan-documents");
    const fs::path src = tmp.Path() / "src";
    fs::create_directories(src);
    // A gzip-compressed tar with a directory entry, a text note, a member whose name climbs out
    // with "../../", and a .jpg whose bytes are plain text.
    WriteFile(src / "bundle.tar.gz",
              MakeArchive({{"inner/", ""},
                           {"inner/notes.txt", "Tarmemberword in a packed note"},
                           {"../../escape.txt", "Escapeword"},
                           {"inner/photo.jpg", "Jpegword"}},
                          nullptr, "gzip"));
    // Starts with the zip local header signature but holds no archive; it is the one failure and
    // the one warning checked below.
    WriteFile(src / "broken.zip", "PK\x03\x04 and nothing of an archive");
    const fs::path root = tmp.Path() / "indexes";
    const TScanned scanned = Scan(src, root / "packed");

    // All four members are counted, the directory entry and the climbing member included.
    EXPECT_EQ(scanned.totals.archiveMembers, 4u);
    EXPECT_EQ(scanned.totals.documentFailures, 1u);
    ASSERT_EQ(scanned.warnings.size(), 1u);
    EXPECT_NE(scanned.warnings[0].find("broken.zip"), std::string::npos);

    EXPECT_EQ(ContentHits(root, "Tarmemberword"), Names{"notes.txt"});
    // The climbing member is kept, stored directly below the archive with its "../" parts gone, as
    // the paths checked at the end show.
    EXPECT_EQ(ContentHits(root, "Escapeword"), Names{"escape.txt"});
    EXPECT_TRUE(ContentHits(root, "Jpegword").empty());  // binary by its name

    // Members are found by name, stored below the archive's path.
    const TSearchResult found = FindAll(root, "notes OR escape OR photo OR inner");
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < found.hits.Count(); ++i) {
        const std::string& path = found.hits[i].path;
        // Cutting each path where the archive's name starts removes the temporary directory in
        // front of it.
        paths.push_back(path.substr(path.find("/bundle.tar.gz")));
    }
    // Sorted so the comparison ignores the order of the hits.
    std::sort(paths.begin(), paths.end());
    // The directory entry "inner/" is a hit too, stored as "/bundle.tar.gz/inner" without its
    // trailing slash.
    EXPECT_EQ(paths, (Names{"/bundle.tar.gz/escape.txt", "/bundle.tar.gz/inner",
                            "/bundle.tar.gz/inner/notes.txt", "/bundle.tar.gz/inner/photo.jpg"}));
}

namespace {

// Music and photos with tags, beside a text file.
void MakeTaggedTree(const fs::path& src) {
    fs::create_directories(src);
    // Each tagged file carries its word in one tag field, so every word below belongs to a single
    // container format.
    WriteTaggedAudio(src / "song.mp3", Mp3Frames(), {"Mpegtitle of the song", "", "", 0});
    WriteTaggedAudio(src / "tune.ogg", OggVorbisStream(), {"", "Vorbisartist", "", 0});
    WriteTaggedAudio(src / "track.flac", FlacStream(), {"", "", "Flacalbum", 1987});
    // The control bytes after Exiftitle do not reach the extract, which shows "Title: Exiftitle"
    // further down.
    WriteFile(src / "photo.jpg",
              JpegWithExif(ExifTiff({{0x010E, "Exiftitle\x01\x02"}, {0x0110, "Exifcamera"}},
                                    "2021:05:01 08:00:00")));
    // No tag means no text: of the six files, five are content files, the four tagged ones and
    // plain.txt.
    WriteFile(src / "untagged.mp3", Mp3Frames());
    WriteFile(src / "plain.txt", "Plainword beside music");
}

// Nested archives: outer.zip holds inner.zip, which holds deeper.tar.
void MakeNestedArchives(const fs::path& src) {
    // Three levels: depth 1 reaches outer.zip's members, depth 2 inner.zip's, depth 3 the
    // uncompressed deeper.tar's.
    fs::create_directories(src);
    const std::string deeper =
        MakeArchive({{"deep.txt", "Deepword at the bottom"}}, nullptr, "none");
    const std::string inner =
        MakeZip({{"inner.txt", "Innerword one level down"}, {"deeper.tar", deeper}});
    WriteFile(src / "outer.zip",
              MakeZip({{"notes.txt", "Outerword on top"}, {"inner.zip", inner}}));
}

// Every file of an index directory but INDEX.IDX (which holds the time of the scan).
std::vector<std::pair<std::string, std::string>> IndexFiles(const fs::path& dir) {
    // Names and whole contents, sorted by name, so two index directories compare equal whatever
    // order the directory listing gives.
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != "INDEX.IDX")
            files.emplace_back(e.path().filename().string(), ReadFile(e.path()));
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

TEST(ScanDocuments, TagsOfMusicAndPhotosAreContentWords) {
    TTempDir tmp("gate-scan-tags");
    const fs::path src = tmp.Path() / "src";
    MakeTaggedTree(src);
    const fs::path root = tmp.Path() / "indexes";
    const TScanned scanned = Scan(src, root / "music");
    // The message is streamed only when the expectation fails, that is when there is at least one
    // warning, so warnings[0] exists whenever it is read.
    EXPECT_TRUE(scanned.warnings.empty()) << scanned.warnings[0];
    EXPECT_EQ(scanned.totals.contentFiles, 5u);  // the untagged song has no text

    const struct {
        std::string word;
        Names files;
    } cases[] = {
        {"Mpegtitle", {"song.mp3"}},
        {"Vorbisartist", {"tune.ogg"}},
        {"Flacalbum", {"track.flac"}},
        {"1987", {"track.flac"}},
        {"Exiftitle", {"photo.jpg"}},
        {"Exifcamera", {"photo.jpg"}},
        {"Plainword", {"plain.txt"}},
        // The labels of the tags are no words of the files.
        {"Title", {}},
        {"Artist", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ContentHits(root, c.word), c.files) << c.word;

    // The extract shows the tags with their labels, cleaned.
    const TSearchResult found = FindAll(root, "Exiftitle");
    ASSERT_EQ(found.hits.Count(), 1u);
    TContentIndexer extracts;
    extracts.Open((root / "music" / "IDX_CON.IDX").string());
    // The extract labels each tag and writes the EXIF date "2021:05:01" as "2021-05-01", yet the
    // labels are not indexed, as the Title and Artist cases show.
    EXPECT_EQ(extracts.GetContent(found.hits[0].document),
              "Title: Exiftitle\nCamera: Exifcamera\nDate taken: 2021-05-01 08:00:00\n");

    // Without tags, the files keep their names.
    TScanOptions off;
    // With tags off only plain.txt is read, so one content file remains.
    off.tags = false;
    // The tagged index is removed so the searches below see only the index without tags.
    fs::remove_all(root / "music");
    const TScanned untagged = Scan(src, root / "names", off);
    EXPECT_EQ(untagged.totals.contentFiles, 1u);
    EXPECT_TRUE(ContentHits(root, "Mpegtitle").empty());
    EXPECT_EQ(ContentHits(root, "Plainword"), Names{"plain.txt"});
}

TEST(ScanDocuments, NestedArchivesAreListedToTheDepthAsked) {
    TTempDir tmp("gate-scan-nested");
    const fs::path src = tmp.Path() / "src";
    MakeNestedArchives(src);
    const fs::path root = tmp.Path() / "indexes";
    // Member counts add up by level: depth 1 counts outer.zip's two members (notes.txt,
    // inner.zip), depth 2 adds inner.txt and deeper.tar for 4, depth 3 adds deep.txt for 5; with
    // archives off none are counted even at depth 3.
    const struct {
        std::uint32_t depth;
        bool archives;
        std::uint64_t members;
        Names outer, inner, deep;
    } cases[] = {
        {1, true, 2, {"notes.txt"}, {}, {}},
        {2, true, 4, {"notes.txt"}, {"inner.txt"}, {}},
        {3, true, 5, {"notes.txt"}, {"inner.txt"}, {"deep.txt"}},
        {3, false, 0, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + (c.archives ? "" : " off"));
        TScanOptions options;
        options.archiveDepth = c.depth;
        options.archives = c.archives;
        // The whole root is cleared so each row searches only its own index.
        fs::remove_all(root);
        const TScanned scanned = Scan(src, root / "nested", options);
        EXPECT_EQ(scanned.totals.archiveMembers, c.members);
        EXPECT_EQ(ContentHits(root, "Outerword"), c.outer);
        EXPECT_EQ(ContentHits(root, "Innerword"), c.inner);
        EXPECT_EQ(ContentHits(root, "Deepword"), c.deep);
    }
    // Nested members are stored below the archive that holds them.
    TScanOptions deep;
    deep.archiveDepth = 3;
    fs::remove_all(root);
    // Totals are not checked here, only the stored path of the deepest member.
    Scan(src, root / "nested", deep);
    const TSearchResult found = FindAll(root, "Deepword");
    ASSERT_EQ(found.hits.Count(), 1u);
    EXPECT_TRUE(found.hits[0].path.ends_with("/outer.zip/inner.zip/deeper.tar/deep.txt"))
        << found.hits[0].path;
}

TEST(ScanDocuments, SeveralWorkersWriteTheIndexOneWorkerWrites) {
    TTempDir tmp("gate-scan-workers");
    const fs::path src = tmp.Path() / "src";
    MakeTree(src / "documents");
    MakeTaggedTree(src / "music");
    MakeNestedArchives(src / "packed");
    // Six more copies of the second fixture document, each under its own name.
    for (int i = 0; i < 6; ++i)
        WriteFile(src / "documents" / ("copy" + std::to_string(i) + ".docx"),
                  DocumentFixtures()[1].second);
    const fs::path root = tmp.Path() / "indexes";
    std::vector<std::pair<std::string, std::string>> first;
    // One worker first, then three; the second index must equal the first file by file and byte by
    // byte, INDEX.IDX aside.
    for (const std::uint32_t workers : {1u, 3u}) {
        SCOPED_TRACE(workers);
        TScanOptions options;
        options.extractors = workers;
        // Depth 2 lists inner.zip's members but not those of deeper.tar.
        options.archiveDepth = 2;
        const fs::path index = root / ("w" + std::to_string(workers));
        const TScanned scanned = Scan(src, index, options);
        EXPECT_EQ(scanned.totals.documentFailures, 1u);  // broken.pdf
        if (first.empty()) {
            first = IndexFiles(index);
        } else {
            EXPECT_TRUE(IndexFiles(index) == first);
        }
    }
}

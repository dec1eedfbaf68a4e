// The synthetic catalogue, read back through the readers the search engine uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/CatalogueWriter.h"
#include "catalogue/SyntheticCatalogue.h"
#include "indexfiles/DocumentText.h"
#include "indexfiles/DosDateTime.h"
#include "indexfiles/IndexFileNames.h"
#include "indexfiles/IndexInfo.h"
#include "indexfiles/TContentIndexer.h"
#include "indexfiles/TDoubleIndexer.h"
#include "indexfiles/TSimpleIndexer.h"
#include "indexfiles/TSimpleIndexerKeyWords.h"

#include "../support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Every file under `root`, by relative path, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& root) {
    // Keys are paths relative to `root`, so trees written under different roots compare equal when
    // their contents match.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = ReadFile(entry.path());
    return files;
}

// std::getline drops the final newline, so text ending in "\n" yields no trailing empty element,
// and the path list's count equals the number of documents.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Lower-cased letter and digit runs of 3 to 15 bytes.
std::vector<std::string> Words(std::string_view name) {
    std::vector<std::string> words;
    std::string word;
    // The loop runs one step past the end, reading a blank there, so a run that ends the string is
    // still flushed; "My_File-2.txt" gives "file" and "txt", since "My" and "2" are too short. A
    // run longer than 15 is dropped whole, not cut.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        const char c = i < name.size() ? name[i] : ' ';
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            continue;
        }
        if (word.size() >= 3 && word.size() <= 15) words.push_back(word);
        word.clear();
    }
    return words;
}

// Each test gets its own temporary directory, and each catalogue goes in its own subdirectory, so
// several can be written and compared side by side.
class SyntheticCatalogueTest : public ::testing::Test {
  protected:
    // Writes a catalogue under <tmp>/<name>; returns the path list.
    std::string Write(const std::string& name, const TSyntheticOptions& options,
                      TSyntheticTotals* totals = nullptr) {
        std::ostringstream paths;
        // As the tests use it, the options are the index count, the documents per index and the
        // seed; the path list comes from what the writer prints to `paths`.
        const TSyntheticTotals t = WriteSyntheticCatalogue(tmp_.Path() / name, options, &paths);
        if (totals) *totals = t;
        return paths.str();
    }

    TTempDir tmp_{"gate-synthetic"};
};

// Equal seeds must give equal path lists and equal trees byte for byte; another seed must change
// the paths and every data file.
TEST_F(SyntheticCatalogueTest, SameSeedGivesTheSameBytesAndAnotherSeedOthers) {
    const std::string a = Write("a", {2, 300, 42});
    const std::string b = Write("b", {2, 300, 42});
    const std::string c = Write("c", {2, 300, 43});
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    const auto treeA = Tree(tmp_.Path() / "a");
    EXPECT_EQ(treeA.size(), 2u * 9u);  // INDEX.IDX and four files with their block tables
    EXPECT_TRUE(treeA == Tree(tmp_.Path() / "b"));
    const auto treeC = Tree(tmp_.Path() / "c");
    ASSERT_EQ(treeC.size(), treeA.size());
    // Only the data files must differ between seeds; the index info file is left out of that
    // check.
    for (const auto& [name, bytes] : treeA)
        if (!name.ends_with(kIndexInfoFileName)) {
            EXPECT_NE(bytes, treeC.at(name)) << name;
        }
}

TEST_F(SyntheticCatalogueTest, RecordsKeywordsAndInfoReadBack) {
    constexpr std::uint32_t kIndexes = 2;
    constexpr std::uint32_t kDocuments = 1500;
    TSyntheticTotals totals;
    // The path list has one line per document, index by index and in document order; the loop
    // below finds a document's line at (index - 1) * kDocuments + n.
    const std::vector<std::string> paths = Lines(Write("root", {kIndexes, kDocuments, 5}, &totals));
    ASSERT_EQ(paths.size(), kIndexes * kDocuments);
    EXPECT_EQ(totals.documents, kIndexes * kDocuments);

    std::uint64_t directories = 0;
    std::uint64_t withContent = 0;
    for (std::uint32_t index = 1; index <= kIndexes; ++index) {
        const fs::path dir = tmp_.Path() / "root" / SyntheticIndexName(index);
        SCOPED_TRACE(dir.string());
        TIndexInfo info;
        ReadIndexInfo((dir / kIndexInfoFileName).string(), info);
        EXPECT_EQ(info.IndexName, SyntheticIndexName(index));
        EXPECT_FALSE(info.MediumLabel.empty());
        EXPECT_FALSE(info.MediumType.empty());
        EXPECT_EQ(info.FilesCount, static_cast<std::int32_t>(kDocuments));
        EXPECT_EQ(info.TotalFilesCount, static_cast<std::int32_t>(kDocuments));

        TSimpleIndexer documents;
        // Each reader is opened on its file in the index directory, and its block or letter table
        // is loaded before the lookups below.
        documents.Open((dir / kDocumentListFileName).string(), 3);
        documents.LoadBlockTable();
        TSimpleIndexerKeyWords keywords;
        keywords.Open((dir / kKeywordListFileName).string(), 3);
        keywords.LoadLetterTable();
        TDoubleIndexer fan;
        fan.Open((dir / kFanIndexFileName).string(), 4);
        fan.LoadBlockTable();
        TContentIndexer content;
        content.Open((dir / kContentFileName).string());

        // The rank `document` has in the list of `word`, or -1.
        const auto rankIn = [&](const std::string& word, std::uint32_t document) {
            // A keyword list in the fan file is a run of 4-byte entries, a 3-byte little-endian
            // document number and then a rank byte; bytes 05 00 00 02 mean document 5 at rank 2. A
            // partial entry at the end is skipped, and -1 comes back when the word or the document
            // is absent.
            int position = 1;
            const std::int32_t number = keywords.FindKeyword(position, word, true, false);
            if (number < 0) return -1;
            const std::string list = fan.GetOccurrences(number);
            for (std::size_t i = 0; i + 4 <= list.size(); i += 4) {
                const std::uint32_t n = static_cast<unsigned char>(list[i]) |
                                        static_cast<unsigned char>(list[i + 1]) << 8 |
                                        static_cast<unsigned char>(list[i + 2]) << 16;
                if (n == document) return static_cast<int>(static_cast<unsigned char>(list[i + 3]));
            }
            return -1;
        };

        std::set<std::string> seenDirectories;
        std::set<std::string> seenPaths;
        // Per document: the fields parse, the path matches the list and is unique, the date is a
        // valid DOS date, and the size stays below 2^31.
        for (std::uint32_t n = 0; n < kDocuments; ++n) {
            const auto fields =
                ParseDocumentText(documents.GetDocument(static_cast<std::int32_t>(n)));
            ASSERT_TRUE(fields) << n;
            ASSERT_EQ(fields->path, paths[(index - 1) * kDocuments + n]);
            EXPECT_TRUE(seenPaths.insert(fields->path).second) << fields->path;
            ASSERT_TRUE(IsValidDosDateTime(fields->dosDateTime)) << n;
            const int year = UnpackDosDateTime(fields->dosDateTime).year;
            EXPECT_TRUE(year >= 1995 && year <= 2025) << year;
            EXPECT_LT(fields->size, 0x80000000u);

            const std::string& path = fields->path;
            // Paths have the form "C:\dir\name". Depth counts backslashes, so "C:\a" has depth 1
            // and "C:\a\b.txt" has depth 2.
            const std::size_t slash = path.rfind('\\');
            ASSERT_NE(slash, std::string::npos);
            ASSERT_EQ(path.substr(1, 2), ":\\");
            const std::string parent = path.substr(0, slash);
            const std::string name = path.substr(slash + 1);
            const auto depth = std::count(path.begin(), path.end(), '\\');
            ASSERT_TRUE(fields->flag == 'D' || fields->flag == 'F') << fields->flag;
            if (fields->flag == 'D') {
                ++directories;
                EXPECT_LE(depth, 8) << path;
                EXPECT_EQ(fields->size, 0u);
                seenDirectories.insert(path);
            } else {
                EXPECT_TRUE(depth >= 3 && depth <= 9) << path;  // in a directory 2 to 8 deep
                EXPECT_NE(name.find('.'), std::string::npos) << path;
            }
            // The parent must already have been seen, so a directory comes before anything in it.
            // At depth 1 the parent is only the drive, which is never listed.
            if (depth > 1) {
                EXPECT_TRUE(seenDirectories.count(parent)) << path;
            }

            // Only files may have an extract, and the extract's first word must find this document
            // at rank 0.
            const std::string extract = content.GetContent(static_cast<std::int32_t>(n));
            if (!extract.empty()) {
                ++withContent;
                EXPECT_EQ(fields->flag, 'F');
                EXPECT_EQ(rankIn(Words(extract).front(), n), 0) << extract;
            }
            // Every few documents: the words of the name find the document.
            if (n % 7 == 0) {
                for (const std::string& word : Words(name)) {
                    const int rank = rankIn(word, n);
                    if (fields->flag == 'D') {
                        // A directory's name words rank RankDirectory. A file's name words rank
                        // RankFileName, or any rank from 0 to 99 when the file also has content,
                        // where the same word may appear.
                        EXPECT_EQ(rank, RankDirectory) << word << " in " << path;
                    } else {
                        EXPECT_TRUE(rank == RankFileName ||
                                    (rank >= 0 && rank <= 99 && !extract.empty()))
                            << word << " in " << path << ": " << rank;
                    }
                }
            }
        }
    }
    // The counts read back must equal the totals the writer reported.
    EXPECT_EQ(directories, totals.directories);
    EXPECT_EQ(withContent, totals.filesWithContent);
    // About 30 % of the files have content.
    const double share = static_cast<double>(withContent) / (totals.documents - directories);
    EXPECT_GT(share, 0.2);
    EXPECT_LT(share, 0.4);
}

// One document above kMaxCatalogueDocuments must throw ECatalogueLimit.
TEST_F(SyntheticCatalogueTest, RefusesMoreDocumentsThanAnIndexHolds) {
    EXPECT_THROW(Write("big", {1, kMaxCatalogueDocuments + 1, 1}), ECatalogueLimit);
}

}  // namespace

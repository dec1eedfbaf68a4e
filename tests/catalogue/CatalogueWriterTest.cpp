// The whole-medium writer, checked through the readers the search engine uses.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "catalogue/CatalogueWriter.h"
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

// One document as the test describes it.
struct TDoc {
    // Random paths may hold any byte except 0x01 to 0x04, which RandomDocuments replaces.
    std::string path;
    std::uint32_t dosDateTime = 0;
    std::uint32_t size = 0;
    char flag = 'F';
    // Pairs of keyword and rank; the same keyword may occur more than once in one document.
    std::vector<std::pair<std::string, std::uint8_t>> keywords;
    std::string extract;
};

std::uint32_t AddDoc(TCatalogueWriter& writer, const TDoc& doc) {
    std::vector<TKeywordOccurrence> keywords;
    for (const auto& [keyword, rank] : doc.keywords) keywords.push_back({keyword, rank});
    // Returns the writer's number for the document; the tests expect these to count from 0 in the
    // order documents are added.
    return writer.AddDocument(
        {doc.path, doc.dosDateTime, doc.size, doc.flag, keywords, doc.extract});
}

// A candidate entry: document number (3 bytes LE) and rank.
std::string Entry(std::uint32_t document, std::uint8_t rank) {
    // Document 1025 is 0x000401, so its entry starts 01 04 00 and then the rank.
    return {static_cast<char>(document), static_cast<char>(document >> 8),
            static_cast<char>(document >> 16), static_cast<char>(rank)};
}

// The readers of one index directory, opened as the search engine opens them.
struct TReaders {
    // Each reader is opened before its table is loaded, in the same way for keywords, documents
    // and the fan index.
    explicit TReaders(const fs::path& dir) : dir_(dir) {
        keywords.Open((dir / kKeywordListFileName).string(), 3);
        keywords.LoadLetterTable();
        documents.Open((dir / kDocumentListFileName).string(), 3);
        documents.LoadBlockTable();
        fan.Open((dir / kFanIndexFileName).string(), 4);
        fan.LoadBlockTable();
    }

    // The number of the keyword equal to `word` (case counts), or -1.
    std::int32_t KeywordNumber(std::string_view word) {
        int position = 1;
        return keywords.FindKeyword(position, word, true, false);
    }

    std::string Content(std::int32_t number) const {
        TContentIndexer content;
        // The content file is opened anew on each call, so Content can stay const.
        content.Open((dir_ / kContentFileName).string());
        return content.GetContent(number);
    }

    TIndexInfo Info() const {
        TIndexInfo info;
        ReadIndexInfo((dir_ / kIndexInfoFileName).string(), info);
        return info;
    }

    fs::path dir_;
    TSimpleIndexerKeyWords keywords;
    TSimpleIndexer documents;
    TDoubleIndexer fan;
};

class CatalogueWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = tmp_.Path();
        dir_ = root_ / "medium";
    }
    // TotalFilesCount is set to 5 here. The tests expect it read back as 5 for an empty medium and
    // as 1400 after 1400 documents.
    static TIndexInfo SampleInfo() {
        TIndexInfo info;
        info.IndexName = "Archive CD 12";
        info.MediumType = "CD-ROM";
        info.MediumLabel = "ARCH12";
        info.Category = "Backups";
        info.TotalFilesCount = 5;
        info.CreateDate = *EncodeCreateDate({2001, 11, 5, 14, 30, 15});
        return info;
    }

    TTempDir tmp_{"gate-catalogue-writer"};
    fs::path root_;
    fs::path dir_;
};

// Random documents over a skewed keyword pool: some lists long enough to be
// stored compressed, keyword numbers over many fan blocks, records over many
// document and content blocks, document numbers past 1025 (whose bytes hold 01 04).
std::vector<TDoc> RandomDocuments(std::mt19937& rng) {
    const std::string firstBytes = "abcmxyzABCMXYZ0179_\xC4\xE9";
    const std::string restBytes = "abcdefghijklmnopqrstuvwxyzABCXYZ0123456789-._\xE4\xF6";
    std::set<std::string> seen;
    std::vector<std::string> pool;
    // The pool holds 500 distinct keywords. One draw in eight starts from a pool word and adds 0
    // to 9 bytes, so some keywords begin with others; a draw that adds nothing repeats a word, and
    // the set turns it away.
    while (pool.size() < 500) {
        std::string word;
        if (!pool.empty() && rng() % 8 == 0) {
            word = pool[rng() % pool.size()];  // a keyword that begins with another one
        } else {
            word = firstBytes[rng() % firstBytes.size()];
        }
        for (int n = static_cast<int>(rng() % 10); n > 0; --n)
            word += restBytes[rng() % restBytes.size()];
        if (seen.insert(word).second) pool.push_back(word);
    }

    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // 1400 documents give numbers past 1025 and records over many blocks.
    std::vector<TDoc> docs(1400);
    for (TDoc& doc : docs) {
        for (int n = static_cast<int>(rng() % 70); n > 0; --n) {
            char c = static_cast<char>(rng() % 256);
            if (c >= '\x01' && c <= '\x04') c = '\\';
            doc.path += c;
        }
        doc.dosDateTime =
            PackDosDateTime(1980 + static_cast<int>(rng() % 128), 1 + static_cast<int>(rng() % 12),
                            1 + static_cast<int>(rng() % 28), static_cast<int>(rng() % 24),
                            static_cast<int>(rng() % 60), static_cast<int>(rng() % 60));
        doc.size = static_cast<std::uint32_t>(rng());
        doc.flag = "FDA"[rng() % 3];
        for (int n = static_cast<int>(rng() % 9); n > 0; --n) {
            const double u = unit(rng);
            // Cubing u crowds the choices toward the start of the pool: u = 0.5 picks index 62
            // (0.125 * 500), so the first words get long lists.
            const std::string& word = pool[static_cast<std::size_t>(u * u * u * pool.size())];
            // One rank in four is 100 or 101, the others 0 to 99; a repeat of the same keyword in
            // the document gets 0 to 101.
            const std::uint8_t rank =
                static_cast<std::uint8_t>(rng() % 4 == 0 ? 100 + rng() % 2 : rng() % 100);
            doc.keywords.push_back({word, rank});
            if (rng() % 5 == 0)
                doc.keywords.push_back({word, static_cast<std::uint8_t>(rng() % 102)});
        }
        // Three documents in five get an extract: 20000 bytes in one case of 50, otherwise 1 to
        // 400. Bytes 0x01 to 0x04 become spaces.
        if (rng() % 5 < 3) {
            const std::size_t length = rng() % 50 == 0 ? 20000 : 1 + rng() % 400;
            for (std::size_t i = 0; i < length; ++i) {
                char c = static_cast<char>(rng() % 256);
                if (c >= '\x01' && c <= '\x04') c = ' ';
                doc.extract += c;
            }
        }
    }
    return docs;
}

TEST_F(CatalogueWriterTest, RandomCatalogueReadsBackThroughTheReaders) {
    // A fixed seed makes every run use the same catalogue.
    std::mt19937 rng(20240611);
    const std::vector<TDoc> docs = RandomDocuments(rng);

    // Each keyword's expected list: document -> best rank, in document order.
    std::map<std::string, std::map<std::uint32_t, std::uint8_t>> lists;
    {
        TCatalogueWriter writer(dir_, SampleInfo());
        for (std::uint32_t n = 0; n < docs.size(); ++n) {
            ASSERT_EQ(AddDoc(writer, docs[n]), n);
            for (const auto& [keyword, rank] : docs[n].keywords) {
                auto [it, added] = lists[keyword].emplace(n, rank);
                // The lower number counts as the better rank: "alpha" at 30 and then at 5 is kept
                // as 5.
                if (!added) it->second = std::min(it->second, rank);
            }
        }
        // The writer lives in its own block, so it is finished and destroyed before the readers
        // open its files.
        writer.Finish();
        EXPECT_EQ(writer.DocumentCount(), docs.size());
        EXPECT_EQ(writer.KeywordCount(), lists.size());
    }

    TReaders readers(dir_);
    TIndexInfo expectedInfo = SampleInfo();
    expectedInfo.FilesCount = static_cast<std::int32_t>(docs.size());
    expectedInfo.TotalFilesCount = expectedInfo.FilesCount;
    EXPECT_EQ(readers.Info(), expectedInfo);

    for (std::uint32_t n = 0; n < docs.size(); ++n) {
        const TDoc& d = docs[n];
        ASSERT_EQ(readers.documents.GetDocument(static_cast<std::int32_t>(n)),
                  MakeDocumentText(d.path, d.dosDateTime, d.size, d.flag))
            << "document " << n;
    }
    // One past the last document reads back as an empty record.
    EXPECT_EQ(readers.documents.GetDocument(static_cast<std::int32_t>(docs.size())), "");

    std::set<std::int32_t> numbers;
    bool compressedSeen = false;
    for (const auto& [keyword, list] : lists) {
        SCOPED_TRACE(keyword);
        // Every keyword must get a number from 0 to count - 1, and no number twice.
        const std::int32_t number = readers.KeywordNumber(keyword);
        ASSERT_GE(number, 0);
        ASSERT_LT(number, static_cast<std::int32_t>(lists.size()));
        EXPECT_TRUE(numbers.insert(number).second) << "number " << number << " given twice";
        std::string expected;
        for (const auto& [document, rank] : list) expected += Entry(document, rank);
        ASSERT_EQ(readers.fan.GetOccurrences(number), expected);
        // A list over 1000 bytes holds more than 250 four-byte entries.
        compressedSeen = compressedSeen || expected.size() > 1000;
    }
    EXPECT_TRUE(compressedSeen) << "no list long enough to be worth compressing";
    EXPECT_EQ(readers.fan.GetOccurrences(static_cast<std::int32_t>(lists.size())), "");

    for (std::uint32_t n = 0; n < docs.size(); ++n)
        ASSERT_EQ(readers.Content(static_cast<std::int32_t>(n)), docs[n].extract)
            << "document " << n;
}

TEST_F(CatalogueWriterTest, KeywordListsHoldEachDocumentOnceWithItsBestRank) {
    // The first document has "alpha" twice, at 30 and at 5, and "Alpha" differs only in case. The
    // bytes 0x01, 0x02 and CR all become '?', so three keywords merge into "a?z"; the second
    // document has it at 9 and at 3, so 3 is kept. "beta" comes first in the second document, but
    // "alpha" already has number 0, so beta gets 3.
    const std::vector<TDoc> docs = {
        {"C:\\a.txt",
         0,
         10,
         'F',
         {{"alpha", 30}, {"alpha", 5}, {"Alpha", 100}, {"a\x01z", 7}},
         "first"},
        {"C:\\dir", 0, 0, 'D', {{"beta", 101}, {"alpha", 101}, {"a\x02z", 9}, {"a\rz", 3}}, ""},
        {"C:\\b.txt", 0, 20, 'F', {}, "third"},
    };
    TCatalogueWriter writer(dir_, SampleInfo());
    for (const TDoc& d : docs) AddDoc(writer, d);
    writer.Finish();
    EXPECT_EQ(writer.KeywordCount(), 4u);

    // Numbers in order of first appearance; control bytes and line ends become '?'.
    TReaders readers(dir_);
    struct Case {
        const char* keyword;
        std::int32_t number;
        std::string list;
    };
    const Case cases[] = {
        {"alpha", 0, Entry(0, 5) + Entry(1, 101)},
        {"Alpha", 1, Entry(0, 100)},
        {"a?z", 2, Entry(0, 7) + Entry(1, 3)},
        {"beta", 3, Entry(1, 101)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(readers.KeywordNumber(c.keyword), c.number);
        EXPECT_EQ(readers.fan.GetOccurrences(c.number), c.list);
    }
    EXPECT_EQ(readers.Content(0), "first");
    // A document with an empty extract reads back empty, between two that have text.
    EXPECT_EQ(readers.Content(1), "");
    EXPECT_EQ(readers.Content(2), "third");
}

TEST_F(CatalogueWriterTest, EmptyMediumGivesAnIndexWithoutRecords) {
    TIndexInfo info = SampleInfo();
    // A CreateDate of 0 counts as unknown.
    info.CreateDate = 0;
    TCatalogueWriter writer(dir_, info);
    writer.Finish();

    TReaders readers(dir_);
    EXPECT_EQ(readers.documents.GetDocument(0), "");
    EXPECT_EQ(readers.KeywordNumber("alpha"), -1);
    EXPECT_EQ(readers.fan.GetOccurrences(0), "");
    EXPECT_EQ(readers.Content(0), "");

    // The date of writing stands in for the unknown CreateDate.
    const TIndexInfo read = readers.Info();
    EXPECT_EQ(read.FilesCount, 0);
    EXPECT_EQ(read.TotalFilesCount, 5);
    // The tolerance of 1.0 / 24 is a twenty-fourth of one CreateDate unit around the time of the
    // test.
    EXPECT_NEAR(read.CreateDate, CreateDateFromTime(std::time(nullptr)), 1.0 / 24);
}

TEST_F(CatalogueWriterTest, RefusedDocumentsLeaveNoTrace) {
    TCatalogueWriter writer(dir_, SampleInfo());
    struct Case {
        const char* name;
        TDoc doc;
    };
    // Both refused documents start with the valid keyword "good", so the counts, and its absence
    // from the index, show that nothing of them was kept.
    const Case cases[] = {
        {"empty keyword", {"C:\\x", 0, 1, 'F', {{"good", 1}, {"", 1}}, "extract"}},
        {"rank above directory", {"C:\\x", 0, 1, 'F', {{"good", 1}, {"bad", 102}}, "extract"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(AddDoc(writer, c.doc), std::invalid_argument);
        EXPECT_EQ(writer.DocumentCount(), 0u);
        EXPECT_EQ(writer.KeywordCount(), 0u);
    }
    // The first accepted document still gets number 0 after the refusals.
    EXPECT_EQ(AddDoc(writer, {"C:\\y", 0, 1, 'F', {{"other", 101}}, ""}), 0u);
    writer.Finish();

    // Once Finish has run, both adding and a second Finish throw std::logic_error.
    EXPECT_THROW(AddDoc(writer, {"C:\\z", 0, 1, 'F', {}, ""}), std::logic_error);
    EXPECT_THROW(writer.Finish(), std::logic_error);

    TReaders readers(dir_);
    EXPECT_EQ(readers.KeywordNumber("good"), -1);
    EXPECT_EQ(readers.KeywordNumber("other"), 0);
    EXPECT_EQ(readers.fan.GetOccurrences(0), Entry(0, 101));
    EXPECT_EQ(readers.Content(0), "");
}

TEST_F(CatalogueWriterTest, BadInfoOrUnwritableDirectoryIsAnError) {
    TIndexInfo info = SampleInfo();
    info.IndexName = "two\nlines";
    // A line break in the name is refused before the medium folder is created.
    EXPECT_THROW(TCatalogueWriter(dir_, info), std::invalid_argument);
    EXPECT_FALSE(fs::exists(dir_));

    // A regular file in the way keeps the folder from being made, which gives std::runtime_error.
    WriteFile(root_ / "file", "x");
    EXPECT_THROW(TCatalogueWriter(root_ / "file" / "medium", SampleInfo()), std::runtime_error);
}

}  // namespace

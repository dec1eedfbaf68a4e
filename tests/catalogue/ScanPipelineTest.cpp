// Documents through the writing thread: order, copies, failures.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/ScanPipeline.h"

// Each document becomes one line holding all its fields, so a field lost or mixed up between
// documents shows up as a mismatched string.
TEST(ScanPipeline, EveryDocumentArrivesInOrderWithItsBytes) {
    std::vector<std::string> seen;
    {
        // The callback is given to the pipe at construction; seen is read only after the block
        // ends, once the pipe has been closed and destroyed.
        TDocumentPipe pipe([&](const TScannedDocument& d) {
            std::string line = std::string(d.path) + "|" + std::to_string(d.nameLength) + "|" +
                               std::to_string(d.modified) + "|" + std::to_string(d.size) + "|" +
                               (d.directory ? "D" : "F") + "|" + std::string(d.extract);
            for (const TRankedWord& w : d.contentWords)
                line += "|" + std::string(w.word) + "=" + std::to_string(w.rank);
            seen.push_back(line);
        });
        // Enough documents and bytes for many batches; the source buffers change
        // after every Add, so only copies can arrive intact.
        std::string path, extract, word;
        for (int i = 0; i < 3000; ++i) {
            path = "/d/" + std::to_string(i);
            extract = std::string(static_cast<std::size_t>(i % 7) * 1000, 'x');
            word = "w" + std::to_string(i);
            // The words array lives only for this iteration, so the pipe has to keep its own copy
            // of the ranked words.
            const TRankedWord words[] = {{word, static_cast<std::uint8_t>(i % 100)}, {"c", 1}};
            TScannedDocument d;
            d.path = path;
            d.nameLength = std::to_string(i).size();
            // A negative time and a size in the upper 32 bits check that the full ranges survive.
            d.modified = -i;
            d.size = static_cast<std::uint64_t>(i) << 32;
            d.directory = i % 2 == 0;
            d.contentWords = words;
            d.extract = extract;
            pipe.Add(d);
            // Overwriting path and word after Add, at the same length, would show up in the seen
            // lines if the pipe kept pointers into them.
            path.assign(path.size(), '?');
            word.assign(word.size(), '?');
        }
        // Closed before leaving the block, so all 3000 documents are expected.
        pipe.Close();
    }
    ASSERT_EQ(seen.size(), 3000u);
    // First, last and two neighbours in the middle; i = 512 gives 512 % 7 = 1, so an extract of
    // 1000 x, and rank 12.
    for (int i : {0, 1, 511, 512, 2999}) {
        EXPECT_EQ(seen[i], "/d/" + std::to_string(i) + "|" +
                               std::to_string(std::to_string(i).size()) + "|" + std::to_string(-i) +
                               "|" + std::to_string(static_cast<std::uint64_t>(i) << 32) + "|" +
                               (i % 2 == 0 ? "D" : "F") + "|" +
                               std::string(static_cast<std::size_t>(i % 7) * 1000, 'x') + "|w" +
                               std::to_string(i) + "=" + std::to_string(i % 100) + "|c=1")
            << i;
    }
}

// The writer throws on its 700th document; the message must reach the thread calling Add or Close.
TEST(ScanPipeline, AWriterFailureReachesTheWalker) {
    int written = 0;
    TDocumentPipe pipe([&](const TScannedDocument&) {
        if (++written == 700) throw std::runtime_error("disk full");
    });
    TScannedDocument d;
    d.path = "/x";
    bool thrown = false;
    try {
        // The throw may surface from any Add or from Close; the try covers both.
        for (int i = 0; i < 100000; ++i) pipe.Add(d);
        pipe.Close();
    } catch (const std::runtime_error& e) {
        thrown = true;
        EXPECT_STREQ(e.what(), "disk full");
    }
    EXPECT_TRUE(thrown);
    // Exactly 700: no document after the failing one is written.
    EXPECT_EQ(written, 700);
}

// The pipe is destroyed without Close; only an upper bound is checked, since some documents may
// never be written.
TEST(ScanPipeline, DroppedWithoutClosing) {
    int written = 0;
    {
        TDocumentPipe pipe([&](const TScannedDocument&) { ++written; });
        TScannedDocument d;
        d.path = "/x";
        for (int i = 0; i < 5000; ++i) pipe.Add(d);
    }  // ends without waiting for the rest
    EXPECT_LE(written, 5000);
}

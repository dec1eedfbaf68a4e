#pragma once
// The writer of one complete index directory: everything the catalogue program
// knows about one scanned medium, turned into INDEX.IDX, KW_FAN, DOC_FAN, IDX_FAN
// and IDX_CON (each .IDX with its .IDY).
//
// Documents are streamed: their records and extracts go to disk as they are
// added. Keywords stay in memory until Finish(), because the keyword list must be
// sorted; their postings too, up to a budget beyond which they are spilled to a
// temporary file in the directory (PostingSpool.h), because the fan lists are
// stored keyword by keyword.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>

#include "indexfiles/IndexInfo.h"
#include "query/CandidateList.h"

// Document and keyword numbers are stored in three bytes.
inline constexpr std::uint32_t kMaxCatalogueDocuments = 1u << 24;
inline constexpr std::uint32_t kMaxCatalogueKeywords = 1u << 24;

struct TKeywordOccurrence {
    std::string_view keyword;  // not empty
    // 0 (best) to 99 a match in the content, RankFileName, RankDirectory.
    std::uint8_t rank = 0;
};

struct TDocumentDescription {
    std::string_view path;
    std::uint32_t dosDateTime = 0;  // packed MS-DOS date and time (indexfiles/DosDateTime.h)
    std::uint32_t size = 0;         // bytes
    char flag = ' ';
    // In any order; a keyword given twice keeps its better (lower) rank.
    std::span<const TKeywordOccurrence> keywords;
    std::string_view extract;  // empty: the document gets no content record
};

// A description the index format cannot hold: too many documents or keywords.
class ECatalogueLimit : public std::length_error {
  public:
    using std::length_error::length_error;
};

// Writes one index directory.
// - Document numbers are given out consecutively from 0, in the order of
//   AddDocument. Keyword numbers are given out consecutively from 0, in the order
//   in which the keywords first appear.
// - Keywords are compared byte for byte ("Cat" and "cat" are two keywords), after
//   TKeywordListWriter::CleanKeyword: the bytes 01 to 04, which delimit index
//   records, and CR and LF become '?', so keywords that differ only there are one
//   keyword. Paths and extracts get the same replacement of 01 to 04 from their
//   file writers; paths also of '|' (indexfiles/DocumentText.h).
// - Each keyword's list names a document once, with its best rank, in document
//   order.
// - INDEX.IDX is written last, by Finish(), from the given info with FilesCount
//   set to the number of documents, TotalFilesCount raised to at least that, and
//   CreateDate set to the current local time when it is 0. A writer destroyed
//   without Finish() leaves incomplete files and no INDEX.IDX.
// Write failures throw std::runtime_error-derived errors naming the file, after
// which the writer is of no further use; the format's limits throw
// ECatalogueLimit; an empty keyword or a rank above RankDirectory throws
// std::invalid_argument (the document is then not added).
class TCatalogueWriter {
  public:
    // Creates `directory` (and its parents) when needed; existing index files in it
    // are replaced. Throws what WriteIndexInfo would throw for `info` (a text
    // holding a line end, an impossible CreateDate) before any file is made.
    TCatalogueWriter(const std::filesystem::path& directory, const TIndexInfo& info);
    ~TCatalogueWriter();
    TCatalogueWriter(const TCatalogueWriter&) = delete;
    TCatalogueWriter& operator=(const TCatalogueWriter&) = delete;

    // Adds the next document; returns its document number.
    std::uint32_t AddDocument(const TDocumentDescription& document);

    // Writes the keyword list, the fan index and INDEX.IDX and closes every file.
    // Nothing may be added afterwards.
    void Finish();

    std::uint32_t DocumentCount() const;
    std::uint32_t KeywordCount() const;

  private:
    class TImpl;
    std::unique_ptr<TImpl> impl_;
};

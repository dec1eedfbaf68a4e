#pragma once
// Scanning a directory tree into an index directory (`catalogue scan`).
//
// Every directory and regular file under the source directory becomes a document
// (symbolic links and special files do not; other file systems are not entered):
// - stored path: the absolute path on disk (the source directory resolved, then
//   the names below it), so that the gateway's file links open the file; RootDir
//   is the resolved source directory;
// - date: the modification time in local time, packed as an MS-DOS date-time
//   (years before 1980 and after 2107 clamped to the first and last packable
//   moments); size: bytes, clamped to 2^31 - 1 (the engine reads it as signed
//   32-bit); flag 'D' for a directory, 'F' for a file;
// - a directory's keywords are the words of its name (rank RankDirectory), a
//   file's the words of its name (RankFileName) and, for text-like files no
//   larger than maxFileSize, the words of its content (ScanContentRank.h), a name
//   word keeping RankFileName; content files also get an extract.
// The index is written into a hidden temporary directory beside the target and
// renamed into place when complete (ScanReplace.h); a scan that fails or is
// interrupted leaves the previous index untouched and removes its temporary
// directory.
//
// The calling thread walks the tree and reads contents; documents, archives,
// music and photos are read by worker processes meanwhile (ExtractorPool.h), the
// entries after them held back until their text is in, so the order of the walk
// stays; a second thread turns what it found into index records
// (ScanPipeline.h). Memory is bounded by the posting budget of the writer
// (PostingSpool.h), one file's content (at most maxFileSize, twice for markup)
// and its distinct words, a few batches of documents, at most 4,096 entries held
// back, and the distinct keywords of the whole tree, which the keyword list must
// hold sorted at the end; it does not grow with the number of files.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// The catalogue tool's version (`catalogue --version`), also INDEX.IDX's Version.
inline constexpr char kCatalogueVersion[] = "1.0";

inline constexpr std::uint64_t kDefaultMaxContentFileSize = std::uint64_t{16} << 20;

struct TScanOptions {
    std::string sourceDir;
    std::string indexDir;     // INDEX_ROOT/NAME
    std::string indexName;    // IndexName; empty: the source directory's own name
    std::string mediumLabel;  // MediumLabel
    std::string mediumType = "Directory";
    std::string mediumSerial;  // MediumSN; empty: the file system ID from statvfs
    std::string description;
    std::size_t minWordBytes = 3;   // content words (MinWordLen)
    std::size_t maxWordBytes = 24;  // content words (MaxWordLen)
    bool content = true;            // text-like files, documents, archives and tags: any content
    bool archives = true;           // the members of archives
    bool tags = true;               // the tags of music and photos
    // Levels of archives whose members are listed: 1 the archives on disk, 2 also
    // the archives inside those, ...
    std::uint32_t archiveDepth = 1;
    std::uint32_t extractors = 0;     // document worker processes; 0: one per processor
    std::size_t extractBytes = 2000;  // 0: no extracts
    std::uint64_t maxFileSize = kDefaultMaxContentFileSize;  // larger files: names only
    std::uint32_t maxWords = 2000;  // content words per file, ignoring case (MaxWordsCount)
    // The document worker (ExtractorProcess.h); empty: catalogue-extract beside the
    // running program. Without it documents keep their names only.
    std::string documentWorker;
    std::uint32_t documentSeconds = 30;  // time allowed per document
};

struct TScanTotals {
    std::uint64_t directories = 0;
    std::uint64_t files = 0;
    std::uint64_t contentFiles = 0;      // files whose content was indexed
    std::uint64_t contentBytes = 0;      // bytes of those
    std::uint64_t fileBytes = 0;         // sizes of all files, unclamped
    std::uint64_t clampedSizes = 0;      // files of 2 GiB or more
    std::uint64_t unreadable = 0;        // entries or contents skipped for an error
    std::uint64_t special = 0;           // symbolic links, FIFOs, sockets, devices
    std::uint64_t otherDevices = 0;      // directories of other file systems, not entered
    std::uint64_t loops = 0;             // directories that are their own ancestors
    std::uint64_t documentFailures = 0;  // documents whose text could not be read: names only
    std::uint64_t archiveMembers = 0;    // members of archives, catalogued below them
    std::uint64_t replacedNames = 0;     // names stored with '?' for '|' or bytes 01 to 04
    std::uint32_t keywords = 0;          // once the index is written
};

class TScanObserver {
  public:
    virtual ~TScanObserver() = default;
    // A problem that skips something; the scan goes on.
    virtual void Warning(std::string_view message) = 0;
    // After every entry; `directory` is the directory being scanned.
    virtual void Progress(const TScanTotals& totals, std::string_view directory) = 0;
    // Asked after every entry and before the index is put in place: true ends the
    // scan with EScanInterrupted.
    virtual bool Interrupted() = 0;
};

class EScanInterrupted : public std::runtime_error {
  public:
    EScanInterrupted() : std::runtime_error("interrupted") {}
};

// Scans options.sourceDir into options.indexDir. Throws std::runtime_error (and
// its kinds: std::system_error, std::filesystem::filesystem_error,
// ECatalogueLimit, EScanInterrupted) when the scan cannot be completed; the
// previous index is then untouched.
TScanTotals ScanDirectory(const TScanOptions& options, TScanObserver& observer);

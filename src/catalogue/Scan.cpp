/*
 * Walks a source tree and writes every directory, file and archive member into a temporary index,
 * then its INDEX.IDX, and commits it into place. ScanDirectory drives the walk: TScanner gets each
 * entry from WalkTree, reads text-like files itself, hands other documents to a worker pool and
 * holds the entries after them in pending_ until their text is back, so TDocumentPipe receives
 * documents in walk order. TDocumentWriter turns each document into keywords and a description for
 * TCatalogueWriter. The scanner's buffers (content_, ranked_, extract_, wordText_, ranking_) are
 * reused from entry to entry, so anything kept past the next entry must be copied out of them.
 */
#include "catalogue/Scan.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <optional>
#include <system_error>
#include <vector>

#include "catalogue/ArchiveListing.h"
#include "catalogue/CatalogueWriter.h"
#include "catalogue/ExtractFormats.h"
#include "catalogue/ExtractorPool.h"
#include "catalogue/ExtractorProcess.h"
#include "catalogue/ScanContentRank.h"
#include "catalogue/ScanPipeline.h"
#include "catalogue/ScanReplace.h"
#include "catalogue/ScanText.h"
#include "catalogue/ScanTree.h"
#include "catalogue/ScanWords.h"
#include "catalogue/TagText.h"
#include "indexfiles/DocumentText.h"
#include "indexfiles/DosDateTime.h"
#include "indexfiles/IndexFileNames.h"
#include "indexfiles/IndexInfo.h"
#include "query/CandidateList.h"
#include "query/SearchHit.h"

namespace {

// Stored sizes are clamped to 2^31 - 1; larger files still add their full size to fileBytes and
// are counted in clampedSizes.
constexpr std::uint64_t kMaxStoredSize = 0x7FFFFFFF;
constexpr char kDirectoryFlag = 'D';
constexpr char kFileFlag = 'F';

std::string errorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// An INDEX.IDX text: no line ends or other control bytes, at most `width` bytes,
// not ending inside a UTF-8 character.
std::string infoText(std::string_view text, std::size_t width) {
    // Utf8SafePrefix cuts at a character boundary first; bytes below 0x20 then become '?', while
    // bytes of 0x80 and above, and so multi-byte characters, are kept.
    std::string out(Utf8SafePrefix(text, width));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return out;
}

// Kibibytes, rounded up, as INDEX.IDX's signed 32-bit sizes hold them.
std::int32_t kibibytes(std::uint64_t bytes) {
    // Rounds up: 0 bytes give 0, 1 and 1024 give 1, 1025 gives 2; a count past INT32_MAX kibibytes
    // is held at INT32_MAX.
    const std::uint64_t k = bytes / 1024 + (bytes % 1024 != 0);
    return static_cast<std::int32_t>(std::min<std::uint64_t>(k, INT32_MAX));
}

// The extension list in up to three fields of 255 bytes, cut between items.
void setExtensions(TIndexInfo& info, std::string_view list) {
    std::string* fields[] = {&info.Extensions, &info.Extensions2, &info.Extensions3};
    for (std::string* field : fields) {
        std::size_t length = std::min<std::size_t>(list.size(), 255);
        // When the rest is longer than 255 bytes the cut goes just after the last ';' within the
        // first 255, so no item is split: with that ';' at index 250, this field gets 251 bytes
        // and the rest moves on to the next field. Whatever is left after the third field is
        // dropped.
        if (length < list.size()) length = list.rfind(';', length - 1) + 1;
        *field = std::string(list.substr(0, length));
        list.remove_prefix(length);
    }
}

std::string resolvedSource(const std::string& sourceDir) {
    // realpath with a null buffer allocates the result, which is copied and freed; links and '..'
    // are resolved, so stored paths are absolute. A missing source throws with errno and the path.
    char* resolved = ::realpath(sourceDir.c_str(), nullptr);
    if (resolved == nullptr) throw std::system_error(errno, std::generic_category(), sourceDir);
    std::string path(resolved);
    ::free(resolved);
    return path;
}

// The writing side: a scanned document with its name words, as the index holds it.
class TDocumentWriter {
  public:
    explicit TDocumentWriter(TCatalogueWriter& writer) : writer_(writer) {}

    void Write(const TScannedDocument& d) {
        // The name is the last nameLength bytes of the path: "/a/b/report.txt" with 10 gives
        // "report.txt".
        const std::string_view name = d.path.substr(d.path.size() - d.nameLength);
        nameWords_ = NameWords(name);
        keywords_.clear();
        const std::uint8_t nameRank = d.directory ? RankDirectory : RankFileName;
        // Name words come first with the name rank; the check below is byte-exact, so a content
        // word differing from a name word only in case is still added with its content rank.
        for (const std::string& w : nameWords_) keywords_.push_back({w, nameRank});
        // A word of the name stays a name match: the writer would keep the lower rank.
        for (const TRankedWord& w : d.contentWords)
            if (std::find(nameWords_.begin(), nameWords_.end(), w.word) == nameWords_.end())
                keywords_.push_back({w.word, w.rank});
        TDocumentDescription description;
        description.path = d.path;
        description.dosDateTime = DosDateTimeFromTime(static_cast<std::time_t>(d.modified));
        // Clamped so a file of 2 GiB or more is stored as 2^31 - 1 bytes instead of wrapping in
        // the 32-bit field.
        description.size = static_cast<std::uint32_t>(std::min(d.size, kMaxStoredSize));
        description.flag = d.directory ? kDirectoryFlag : kFileFlag;
        description.keywords = keywords_;
        description.extract = d.extract;
        writer_.AddDocument(description);
    }

  private:
    TCatalogueWriter& writer_;
    std::vector<std::string> nameWords_;
    std::vector<TKeywordOccurrence> keywords_;
};

// A document found while earlier documents' texts were still awaited from the
// workers: kept, with what the walk learnt of it, until they are in.
struct TPendingDocument {
    std::string path;
    std::size_t nameLength = 0;
    std::int64_t modified = 0;
    std::uint64_t size = 0;
    bool directory = false;
    // Owned copies: the words the scanner passes in point into ranked_, which the next file
    // overwrites.
    std::vector<std::pair<std::string, std::uint8_t>> words;  // word, rank
    std::string extract;
    EDocumentFormat awaited = EDocumentFormat::None;  // else its text is with a worker
};

// Documents waiting at most, whatever the workers' pace.
constexpr std::size_t kMaxPendingDocuments = 4096;

// The walking side: statuses and contents. Documents go to the worker pool and
// the walk goes on; what follows them waits in pending_, so the index gets
// everything in the order of the walk.
class TScanner : public TTreeVisitor {
  public:
    // The worker pool exists only when content is on, built from the worker program (a default
    // when none is named), the per-document seconds and the worker count (a default when 0).
    // Without it sendDocument always declines.
    TScanner(const TScanOptions& options, TScanObserver& observer, TDocumentPipe& documents)
        : options_(options), observer_(observer), documents_(documents) {
        if (options.content)
            extractors_.emplace(
                options.documentWorker.empty() ? DefaultExtractWorker() : options.documentWorker,
                std::chrono::seconds(options.documentSeconds),
                options.extractors > 0 ? options.extractors : DefaultExtractorCount());
    }

    // A directory carries no content words; it goes through add like any name-only entry and is
    // shown as the current directory.
    void Directory(const TTreeEntry& entry) override {
        ++totals_.directories;
        add(entry, true, {}, {});
        progress(entry.path);
    }

    void File(const TTreeEntry& entry) override {
        ++totals_.files;
        const auto size = static_cast<std::uint64_t>(entry.status.st_size);
        totals_.fileBytes += size;
        if (size > kMaxStoredSize) ++totals_.clampedSizes;
        ranked_.clear();
        extract_.clear();
        // The parent path is the entry's path without its name, trailing '/' included; progress
        // trims it.
        const std::string_view directory =
            entry.path.substr(0, entry.path.size() - entry.name.size());
        // Empty files keep their names only. A file of a known document format goes to a worker
        // only when its kind is wanted, it fits that format's size cap and sendDocument succeeds;
        // otherwise it falls through to add by name and is never read as text. Files of no such
        // format are read as text when within maxFileSize and not of a binary extension.
        if (options_.content && size > 0) {
            const std::string extension = LowerCaseExtension(entry.name);
            const EDocumentFormat format = FileFormatOf(entry.name);
            if (format != EDocumentFormat::None) {
                if (wanted(format) && size <= DocumentSizeCap(format) &&
                    sendDocument(entry, format)) {
                    // add is not called on this path, so the replaced-name count is taken here.
                    if (std::any_of(entry.name.begin(), entry.name.end(), IsReplacedDocumentByte))
                        ++totals_.replacedNames;
                    // Queued even when pending_ is empty: this entry is now awaited, and every
                    // later entry waits behind it.
                    pending_.push_back(pendingOf(entry, false, {}, {}));
                    pending_.back().awaited = format;
                    progress(directory);
                    return;
                }
            } else if (size <= options_.maxFileSize && !IsBinaryExtension(extension)) {
                readContent(entry);
            }
        }
        add(entry, false, ranked_, extract_);
        progress(directory);
    }

    // Unreadable entries and loops are warned about; special files and other devices are only
    // counted, excluded ones not even that. progress gets no directory, so the one last shown
    // stays.
    void Skipped(std::string_view path, ETreeSkip why, int error) override {
        switch (why) {
            case ETreeSkip::Unreadable:
                ++totals_.unreadable;
                observer_.Warning("cannot read " + std::string(path) + ": " + errorText(error));
                break;
            case ETreeSkip::Special:
                ++totals_.special;
                break;
            case ETreeSkip::OtherDevice:
                ++totals_.otherDevices;
                break;
            case ETreeSkip::Loop:
                ++totals_.loops;
                observer_.Warning("not entered, a directory above it: " + std::string(path));
                break;
            case ETreeSkip::Excluded:
                break;
        }
        progress({});
    }

    // Takes in the texts still awaited; the walk is over.
    void Finish() {
        while (!pending_.empty()) finishOldest();
    }

    const TScanTotals& Totals() const { return totals_; }

  private:
    // Archives and tag formats can be switched off by the options; every other document format is
    // wanted.
    bool wanted(EDocumentFormat format) const {
        if (format == EDocumentFormat::Archive) return options_.archives;
        if (IsTagFormat(format)) return options_.tags;
        return true;
    }

    // Directories get size 0; the words are copied out of the span, which may point into ranked_.
    TPendingDocument pendingOf(const TTreeEntry& entry, bool directory,
                               std::span<const TRankedWord> words, std::string_view extract) {
        TPendingDocument p;
        p.path = entry.path;
        p.nameLength = entry.name.size();
        p.modified = entry.status.st_mtime;
        p.size = directory ? 0 : static_cast<std::uint64_t>(entry.status.st_size);
        p.directory = directory;
        for (const TRankedWord& w : words) p.words.emplace_back(w.word, w.rank);
        p.extract = extract;
        return p;
    }

    // Writes straight to the pipe only when nothing is pending, so an entry never overtakes one
    // still with a worker. Past 4,096 queued entries finishOldest waits for the oldest worker
    // text, which bounds memory whatever the workers' pace.
    void add(const TTreeEntry& entry, bool directory, std::span<const TRankedWord> words,
             std::string_view extract) {
        if (std::any_of(entry.name.begin(), entry.name.end(), IsReplacedDocumentByte))
            ++totals_.replacedNames;
        if (!pending_.empty()) {
            pending_.push_back(pendingOf(entry, directory, words, extract));
            if (pending_.size() > kMaxPendingDocuments) finishOldest();
            return;
        }
        TScannedDocument d;
        d.path = entry.path;
        d.nameLength = entry.name.size();
        d.modified = entry.status.st_mtime;
        d.size = directory ? 0 : static_cast<std::uint64_t>(entry.status.st_size);
        d.directory = directory;
        d.contentWords = words;
        d.extract = extract;
        documents_.Add(d);
    }

    // Writes a pending document with the words and extract given.
    void addPending(const TPendingDocument& p, std::span<const TRankedWord> words,
                    std::string_view extract) {
        TScannedDocument d;
        d.path = p.path;
        d.nameLength = p.nameLength;
        d.modified = p.modified;
        d.size = p.size;
        d.directory = p.directory;
        d.contentWords = words;
        d.extract = extract;
        documents_.Add(d);
    }

    // Writes the pending documents up to the first whose text is awaited.
    void addReady() {
        // Stops at the first awaited entry so that documents leave in walk order; the words are
        // turned back into TRankedWord in pendingWords_, a buffer reused each time.
        while (!pending_.empty() && pending_.front().awaited == EDocumentFormat::None) {
            const TPendingDocument& p = pending_.front();
            pendingWords_.clear();
            for (const auto& [word, rank] : p.words) pendingWords_.push_back({word, rank});
            addPending(p, pendingWords_, p.extract);
            pending_.pop_front();
        }
    }

    // Takes in the oldest awaited text and writes its document, what was waiting
    // before it and what waits after it up to the next awaited one.
    void finishOldest() {
        // Once the ready entries are written, the front is the oldest awaited entry, and the text
        // ReceiveOldest returns is taken as its text: documents are sent and queued in the same
        // order.
        addReady();
        if (pending_.empty()) return;
        // p stays valid: nothing before the pop_front below changes pending_.
        const TPendingDocument& p = pending_.front();
        ranked_.clear();
        extract_.clear();
        takeDocumentText(p.path, p.awaited, p.size);
        addPending(p, ranked_, extract_);
        // An archive's members are written right after the archive, before any later entry.
        if (!members_.empty()) addMembers(p.path);
        pending_.pop_front();
        addReady();
    }

    // Trailing slashes are trimmed, but a lone "/" stays; an empty argument keeps the directory
    // last shown.
    void progress(std::string_view directory) {
        if (!directory.empty()) {
            while (directory.size() > 1 && directory.back() == '/') directory.remove_suffix(1);
            directory_.assign(directory);
        }
        observer_.Progress(totals_, directory_);
        // Checked after every entry; the exception ends the walk before anything is committed.
        if (observer_.Interrupted()) throw EScanInterrupted();
    }

    // Reads a text-like file into ranked_ and extract_. A file that cannot be read
    // is warned about and kept by its name.
    void readContent(const TTreeEntry& entry) {
        const std::string name(entry.name);
        // O_NOFOLLOW makes the open fail if the name is now a symbolic link, and O_NONBLOCK keeps
        // a FIFO from blocking it; readText then refuses anything but a regular file.
        const int fd = ::openat(entry.parentFd, name.c_str(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            ++totals_.unreadable;
            observer_.Warning("cannot read " + std::string(entry.path) + ": " + errorText(errno));
            return;
        }
        const ETextKind kind = readText(fd, entry);
        ::close(fd);
        // Not text, or a read error already warned about: the file keeps its name only and is not
        // counted as content.
        if (kind == ETextKind::None) return;

        ++totals_.contentFiles;
        totals_.contentBytes += content_.size();
        std::string_view text = content_;
        // Markup and HTML are reduced to word text for ranking, but the extract is made from the
        // raw content with its kind.
        if (kind == ETextKind::Markup || kind == ETextKind::Html) {
            wordText_ = MarkupToWordText(content_);
            text = wordText_;
        }
        ranking_.Clear();
        ContentWords(text, {options_.minWordBytes, options_.maxWordBytes}, ranking_);
        ranking_.Best(options_.maxWords, ranked_);
        if (options_.extractBytes > 0)
            extract_ = MakeExtract(kind, content_, options_.extractBytes);
    }

    // Hands a document to a worker; false when it is to keep its name only (it
    // cannot be opened, or no worker runs).
    bool sendDocument(const TTreeEntry& entry, EDocumentFormat format) {
        // No pool, or one that failed before: name only. A full pool is first relieved by
        // finishing the oldest document, which frees a worker.
        if (!extractors_ || !documentsRead_) return false;
        if (extractors_->Full()) finishOldest();
        const int fd = ::openat(entry.parentFd, std::string(entry.name).c_str(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            ++totals_.unreadable;
            observer_.Warning("cannot read " + std::string(entry.path) + ": " + errorText(errno));
            return false;
        }
        try {
            extractors_->Send(fd, format, options_.maxFileSize, options_.archiveDepth);
        } catch (const std::system_error& e) {
            ::close(fd);
            observer_.Warning(std::string("documents are kept by name only: ") + e.what());
            // After one failed Send no further document is sent for the rest of the scan, with
            // this single warning.
            documentsRead_ = false;
            return false;
        }
        ::close(fd);
        return true;
    }

    // Takes in the worker's text of the document `path` into ranked_ and
    // extract_ (an archive's members into members_). A document whose text
    // cannot be read is warned about, counted and kept by name.
    void takeDocumentText(const std::string& path, EDocumentFormat format, std::uint64_t size) {
        try {
            // On a failure ranked_ and extract_ stay empty as finishOldest cleared them, so the
            // document keeps its name only.
            content_ = extractors_->ReceiveOldest();
        } catch (const EExtractFailed& e) {
            ++totals_.documentFailures;
            observer_.Warning("text not read, kept by name: " + path + ": " + e.what());
            return;
        }
        // An archive's text is its member listing: the archive itself gets no words, and on a
        // listing error members_ stays empty, so no members follow.
        if (format == EDocumentFormat::Archive) {
            try {
                members_ = ParseArchiveListing(content_);
            } catch (const std::runtime_error& e) {
                ++totals_.documentFailures;
                observer_.Warning("members not listed: " + path + ": " + e.what());
            }
            return;
        }
        if (content_.empty()) return;  // music or a photo without tags
        ++totals_.contentFiles;
        std::string_view words = content_;
        // For tags contentBytes grows by the tag text; other documents add their size on disk.
        if (IsTagFormat(format)) {
            // Labels stay out of the words; the extract shows them.
            wordText_ = TagValues(content_);
            words = wordText_;
            totals_.contentBytes += content_.size();
        } else {
            totals_.contentBytes += size;
        }
        ranking_.Clear();
        ContentWords(words, {options_.minWordBytes, options_.maxWordBytes}, ranking_);
        ranking_.Best(options_.maxWords, ranked_);
        if (options_.extractBytes > 0)
            extract_ = MakeExtract(ETextKind::Plain, content_, options_.extractBytes);
    }

    // The members of the archive just added, as documents below its path
    // ("archive.zip/inner/path"), text members with their words and extracts.
    void addMembers(const std::string& archivePath) {
        for (const TArchiveMember& m : members_) {
            const std::string inner = CleanMemberPath(m.path);
            // Members whose cleaned path is empty are skipped; the others are stored as the
            // archive path, '/', and the cleaned inner path.
            if (inner.empty()) continue;
            memberPath_.assign(archivePath);
            memberPath_ += '/';
            memberPath_ += inner;
            ranked_.clear();
            extract_.clear();
            if (m.kind != ETextKind::None) {
                std::string_view text = m.text;
                if (m.kind == ETextKind::Markup || m.kind == ETextKind::Html) {
                    wordText_ = MarkupToWordText(m.text);
                    text = wordText_;
                }
                ranking_.Clear();
                ContentWords(text, {options_.minWordBytes, options_.maxWordBytes}, ranking_);
                ranking_.Best(options_.maxWords, ranked_);
                if (options_.extractBytes > 0)
                    extract_ = MakeExtract(m.kind, m.text, options_.extractBytes);
                totals_.contentBytes += m.text.size();
            }
            TScannedDocument d;
            d.path = memberPath_;
            // The name is what follows the last '/': "dir/notes.txt" gives 9; with no '/', npos +
            // 1 wraps to 0 and the whole inner path is the name.
            d.nameLength = inner.size() - (inner.rfind('/') + 1);
            d.modified = m.modified;
            d.size = m.size;
            d.directory = m.directory;
            d.contentWords = ranked_;
            d.extract = extract_;
            // Written straight to the pipe: finishOldest calls this right after writing the
            // archive, before anything later.
            documents_.Add(d);
            ++totals_.archiveMembers;
        }
        members_.clear();
    }

    // Fills content_ with the file's bytes (up to maxFileSize) when it is text.
    ETextKind readText(int fd, const TTreeEntry& entry) {
        // Reads kSniffBytes first and judges them with SniffText, then goes on in 1 MiB reads,
        // each also cut to what remains of maxFileSize, so content_ never grows past it.
        content_.clear();
        struct stat opened {};
        // The opened descriptor, not the walk's status, decides: anything but a regular file is
        // not read.
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) return ETextKind::None;
        const std::uint64_t limit = options_.maxFileSize;
        bool sniffed = false;
        ETextKind kind = ETextKind::None;
        for (;;) {
            const std::size_t want = std::min<std::uint64_t>(
                sniffed ? std::uint64_t{1} << 20 : kSniffBytes, limit - content_.size());
            // want reaches 0 once content_ holds maxFileSize bytes; the rest of a file that grew
            // beyond it is left unread.
            if (want == 0) break;
            const std::size_t have = content_.size();
            content_.resize(have + want);
            // content_ is grown first and read into in place, then cut back to the bytes read; a
            // short read is not an end, only a read of 0 is.
            const ssize_t n = ::read(fd, content_.data() + have, want);
            if (n < 0) {
                // An interrupted read is retried with the buffer restored to its size before the
                // read.
                if (errno == EINTR) {
                    content_.resize(have);
                    continue;
                }
                ++totals_.unreadable;
                observer_.Warning("cannot read " + std::string(entry.path) + ": " +
                                  errorText(errno));
                content_.clear();
                return ETextKind::None;
            }
            content_.resize(have + static_cast<std::size_t>(n));
            const bool end = n == 0;
            if (!sniffed && (content_.size() >= kSniffBytes || end)) {
                sniffed = true;
                kind = SniffText(entry.name, content_, end);
                // A file judged not to be text is dropped at once, without reading further.
                if (kind == ETextKind::None) return kind;
            }
            if (end) break;
        }
        // Reached only when maxFileSize is below kSniffBytes and the loop stopped before sniffing:
        // the bytes held are judged as a whole file.
        if (!sniffed) kind = SniffText(entry.name, content_, true);
        return kind;
    }

    const TScanOptions& options_;
    TScanObserver& observer_;
    TDocumentPipe& documents_;
    TScanTotals totals_;
    // The directory last passed to progress, shown again for skipped entries.
    std::string directory_;
    std::string content_;
    std::string wordText_;
    std::string extract_;
    TContentRanking ranking_;
    // The current entry's chosen words; spans of it stay good only until the next file.
    std::vector<TRankedWord> ranked_;
    std::optional<TExtractorPool> extractors_;
    bool documentsRead_ = true;  // false once no worker could be started
    // Entries in walk order, from the oldest one still with a worker; every entry after it waits
    // here.
    std::deque<TPendingDocument> pending_;
    std::vector<TRankedWord> pendingWords_;
    std::vector<TArchiveMember> members_;  // of the archive being read
    std::string memberPath_;
};

TIndexInfo initialInfo(const TScanOptions& options, const std::string& root) {
    TIndexInfo info;
    std::string_view ownName = root;
    // The root's last component, as "/data/music" gives "music"; "/" stays "/".
    if (ownName.size() > 1) ownName = ownName.substr(ownName.rfind('/') + 1);
    // The index name and the medium type travel in hit lines, whose fields '|' ends.
    info.IndexName =
        HitFieldText(infoText(options.indexName.empty() ? ownName : options.indexName, 32));
    info.RootDir = infoText(root, 255);
    info.Version = kCatalogueVersion;
    info.MediumLabel = infoText(options.mediumLabel, 64);
    info.MediumType = HitFieldText(infoText(options.mediumType, 64));
    info.Description = infoText(options.description, 255);
    info.MinWordLen = static_cast<std::int32_t>(options.minWordBytes);
    info.MaxWordLen = static_cast<std::int32_t>(options.maxWordBytes);
    info.MaxWordsCount = static_cast<std::int32_t>(options.maxWords);
    info.AddAllFiles = 1;
    info.ComressedIndex = 1;
    // The content extensions are recorded only when contents are read.
    if (options.content) setExtensions(info, ContentExtensionList());
    struct statvfs volume {};
    if (::statvfs(root.c_str(), &volume) == 0) {
        // Blocks times fragment size, in kibibytes rounded up; f_bavail is the space free to
        // unprivileged users.
        info.VolumeSize = kibibytes(std::uint64_t{volume.f_blocks} * volume.f_frsize);
        info.VolumeFree = kibibytes(std::uint64_t{volume.f_bavail} * volume.f_frsize);
        char serial[16];
        // The low 32 bits of the file system ID as eight upper-case hex digits, which fit the
        // 16-byte buffer with its terminator.
        std::snprintf(serial, sizeof serial, "%08lX", volume.f_fsid & 0xFFFFFFFFul);
        info.MediumSN = serial;
    }
    // A serial from the options wins over the file system ID, cut to 10 bytes; when statvfs fails
    // and none is given, MediumSN and the volume sizes keep their defaults.
    if (!options.mediumSerial.empty()) info.MediumSN = infoText(options.mediumSerial, 10);
    info.CreateDate = CreateDateFromTime(std::time(nullptr));
    return info;
}

}  // namespace

TScanTotals ScanDirectory(const TScanOptions& options, TScanObserver& observer) {
    // Checked before anything is touched on disk.
    if (options.minWordBytes == 0 || options.minWordBytes > options.maxWordBytes)
        throw std::invalid_argument("word lengths must satisfy 1 <= minimum <= maximum");
    const std::string root = resolvedSource(options.sourceDir);
    TIndexInfo info = initialInfo(options, root);

    TIndexDirectoryUpdate update(options.indexDir);
    if (const std::size_t n = update.RemovedLeftovers().size(); n > 0)
        observer.Warning("removed " + std::to_string(n) + " temporary " +
                         (n == 1 ? "directory" : "directories") +
                         " left by earlier scans of this index that did not finish");
    TWalkOptions walk;
    // The temporary and target directories are excluded by device and inode, so an index inside
    // the source tree is not catalogued into itself; one that cannot be stat'ed, such as a target
    // not yet made, is not excluded.
    for (const auto& dir : {update.TemporaryDirectory(), update.Target()}) {
        struct stat s {};
        if (::stat(dir.c_str(), &s) == 0) walk.excluded.emplace_back(s.st_dev, s.st_ino);
    }

    TScanTotals totals;
    {
        // The inner scope ends the scanner with its workers and the pipe before writer.Finish; the
        // outer one ends the writer before INDEX.IDX is written beside its files.
        TCatalogueWriter writer(update.TemporaryDirectory(), info);
        {
            TDocumentWriter describer(writer);
            TDocumentPipe documents([&](const TScannedDocument& d) { describer.Write(d); });
            TScanner scanner(options, observer, documents);
            WalkTree(root, scanner, walk);
            // Finish drains the pending entries before the pipe is closed, and totals are read
            // only after both.
            scanner.Finish();
            documents.Close();
            totals = scanner.Totals();
        }
        writer.Finish();
        totals.keywords = writer.KeywordCount();
        info.FilesCount = static_cast<std::int32_t>(writer.DocumentCount());
    }
    // TotalFilesCount counts entries seen, special files and loops included, but not unreadable
    // entries, other devices or archive members; FilesCount is what the writer stored, members
    // included.
    const std::uint64_t seen = totals.directories + totals.files + totals.special + totals.loops;
    info.TotalFilesCount = static_cast<std::int32_t>(std::min<std::uint64_t>(seen, INT32_MAX));
    info.IndexedFileSize = kibibytes(totals.contentBytes);
    info.TotalFileSize = kibibytes(totals.fileBytes);
    // INDEX.IDX is written last, into the temporary directory, since its counts are known only
    // once the writer is done.
    WriteIndexInfo((update.TemporaryDirectory() / kIndexInfoFileName).string(), info);

    // A last interrupt check before Commit, so an interrupt while writing still leaves the
    // previous index in place.
    if (observer.Interrupted()) throw EScanInterrupted();
    update.Commit();
    return totals;
}

/*
 * Builds one folder's listing from a catalogue's document list file. It uses records already held
 * by the shared document-list cache when there are any, and otherwise walks the file once.
 * TOpenFile ties the descriptor to the scope, so it is closed on every return and when the walk
 * throws.
 */
#include "search/CatalogueFolder.h"

#include <unistd.h>

#include <cerrno>

#include "indexfiles/DocumentListFile.h"
#include "indexfiles/DocumentListWalk.h"
#include "indexfiles/FileRead.h"
#include "indexfiles/IndexFileNames.h"
#include "search/DocumentListCache.h"

namespace {

// Closes the descriptor however the walk ends.
class TOpenFile {
  public:
    explicit TOpenFile(int fd) : fd_(fd) {}
    ~TOpenFile() { ::close(fd_); }
    TOpenFile(const TOpenFile&) = delete;
    TOpenFile& operator=(const TOpenFile&) = delete;
    int Descriptor() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

TFolderListing ReadCatalogueFolder(const std::string& indexRoot, const TCatalogue& catalogue,
                                   std::string_view folder) {
    TFolderListing listing(folder);
    const std::string file = indexRoot + catalogue.directory + "/" + kDocumentListFileName;
    int fd = -1;
    try {
        fd = OpenRegularFile(file);
    } catch (const EInOutError& e) {
        // A missing file means a catalogue without documents, so it gives an empty listing rather
        // than an error. Any other failure is rethrown.
        if (e.code() == ENOENT) return listing;
        throw;
    }
    const TOpenFile open(fd);
    // Cached records spare a second read of the file. Both paths pass each record's number and
    // text to listing.Add.
    if (const auto records = TDocumentListCache::Shared().Records(open.Descriptor(), file)) {
        for (const TDocumentRecords::TRecord& record : records->records) {
            listing.Add(record.number, records->Text(record));
        }
        return listing;
    }
    WalkDocumentList(open.Descriptor(), file, kDocumentNumberWidth,
                     [&](std::int32_t number, std::string_view text) {
                         listing.Add(number, text);
                         return true;
                     });
    return listing;
}

TFolderListing ReadCatalogueStartFolder(const std::string& indexRoot, const TCatalogue& catalogue) {
    // RootDir is tried only when it is set, and its listing is used only when Found says so.
    // Otherwise the top (an empty path) is listed, so the document list may be read twice.
    if (!catalogue.info.RootDir.empty()) {
        TFolderListing root = ReadCatalogueFolder(indexRoot, catalogue, catalogue.info.RootDir);
        if (root.Found()) return root;
    }
    return ReadCatalogueFolder(indexRoot, catalogue, "");
}

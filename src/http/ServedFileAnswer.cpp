/*
 * Answers a request for one catalogued file. It parses catalogue and doc from the query, opens a
 * snapshot of the catalogue's index and reads its info, and takes the document's path from the
 * document list. It then checks that the path still exists and lies inside the resolved root,
 * opens the file, and checks the opened descriptor again. Each refusal is a complete small HTML
 * answer, with status and Content-Length, held in `head`, plus an escaped log line. Success gives
 * the header block in `head` and, in `body`, the open descriptor with the chosen offset and
 * length, whose ownership passes out of TFd.
 */
#include "http/ServedFileAnswer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "http/ByteRange.h"
#include "http/FormDecoding.h"
#include "http/LogText.h"
#include "http/Responses.h"
#include "http/ServedFileTypes.h"
#include "indexfiles/DocumentListFile.h"
#include "indexfiles/DocumentText.h"
#include "indexfiles/IndexFileNames.h"
#include "indexfiles/IndexInfo.h"
#include "indexfiles/IndexSnapshot.h"
#include "indexfiles/TSimpleIndexer.h"
#include "search/PageText.h"
#include "search/ServedFiles.h"
#include "text/LegacyInteger.h"

namespace {

// Unlike the server line in Responses.cpp, this one carries its own CR LF, because it is appended
// directly.
constexpr std::string_view kServerLine = "Server: Mirelund Search server\r\n";

// A descriptor closed when it goes out of scope unless released.
class TFd {
  public:
    explicit TFd(int fd = -1) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor over and leaves -1, so the destructor no longer closes it.
    int release() { return std::exchange(fd_, -1); }
    // Closes any descriptor already held before taking the new one.
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

// The message is HTML-escaped, because it carries catalogue names from the request and paths from
// the index. The title is inserted as given; every call here passes a fixed text.
std::string messagePage(std::string_view title, std::string_view message) {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<meta name=\"color-scheme\" content=\"light dark\"><title>" +
           std::string(title) +
           "</title></head>\n<body style=\"font-family:sans-serif;margin:2em\"><h1>" +
           std::string(title) + "</h1>\n<p>" + HtmlEscape(message) +
           "</p>\n<p><a href=\"index.html\">New search</a></p></body></html>\n";
}

// A whole answer with a small HTML page.
TServedFileAnswer refusal(int status, std::string_view title, const std::string& message,
                          std::string logLine) {
    // Content-Length is the page's byte count, and the page follows the blank line inside `head`,
    // so `body` stays empty. The reason text comes from the table; for example, 404 gives "Not
    // Found".
    const std::string page = messagePage(title, message);
    TServedFileAnswer answer;
    answer.head = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status, "") + "\r\n" +
                  std::string(kServerLine) + "Content-Type: text/html; charset=utf-8\r\n" +
                  "Content-Length: " + std::to_string(page.size()) +
                  "\r\nConnection: close\r\n\r\n" + page;
    answer.logLine = "File: Not served: " + EscapeForLog(logLine);
    return answer;
}

TServedFileAnswer notFound(const std::string& message) {
    return refusal(404, "File not found", message, message);
}

TServedFileAnswer refused(const std::string& message) {
    return refusal(403, "File not served", message, message);
}

// For example, "/a/b.txt" gives "b.txt", and a path without '/' is returned whole.
std::string_view fileNameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Content-Length is always the range's length. For a partial answer with first 100, length 50 and
// size 1000, the Content-Range line reads "bytes 100-149/1000".
std::string headerBlock(const TRangeChoice& range, std::uint64_t size, const TServedFileType& type,
                        std::string_view fileName) {
    std::string head;
    if (range.answer == TRangeAnswer::Partial) {
        head = "HTTP/1.1 206 Partial Content\r\n";
    } else {
        head = "HTTP/1.1 200 OK\r\n";
    }
    head += kServerLine;
    head += "Content-Type: " + std::string(type.contentType) + "\r\n";
    head += "Content-Length: " + std::to_string(range.length) + "\r\n";
    if (range.answer == TRangeAnswer::Partial) {
        head += "Content-Range: bytes " + std::to_string(range.first) + "-" +
                std::to_string(range.first + range.length - 1) + "/" + std::to_string(size) +
                "\r\n";
    }
    head += "Accept-Ranges: bytes\r\n";
    head += "Content-Disposition: " + ContentDisposition(fileName, type.inlined) + "\r\n";
    head += "X-Content-Type-Options: nosniff\r\n";
    // A catalogued page or drawing may hold scripts: it runs in no origin of ours.
    if (type.scriptable) head += "Content-Security-Policy: sandbox\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

}  // namespace

// Pieces without '=' are skipped, including empty ones between "&&". Names are compared exactly
// and are not decoded; only values are. Other names are ignored.
TServedFileQuery ParseServedFileQuery(std::string_view query) {
    TServedFileQuery parsed;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view field = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const std::size_t equals = field.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view name = field.substr(0, equals);
        const std::string value = DecodeFormValue(field.substr(equals + 1));
        if (name == "catalogue") {
            parsed.catalogue = value;
        } else if (name == "doc") {
            // At most 10 digits, so leading zeros count against the length too.
            parsed.doc = value.size() <= 10
                             ? ParseLegacyInteger<std::int32_t>(value, LegacySyntax::kDigits)
                             : std::nullopt;
        }
    }
    return parsed;
}

TServedFileAnswer AnswerServedFile(const TGatewaySettings& settings, std::string_view query,
                                   std::optional<std::string_view> range) {
    // The log line is empty here, and the answer is the same one that unknown paths get.
    if (!settings.SERVE_FILES) {
        return {NotFoundAnswer(kPageCannotBeDisplayed), {}, ""};
    }
    const TServedFileQuery request = ParseServedFileQuery(query);
    const std::string& name = request.catalogue;
    // The name is checked before it is turned into a directory. All three failures below give the
    // same "Unknown catalogue" answer, so a missing info file, a read error and a bad name look
    // alike.
    if (!IsCatalogueName(name)) return notFound("Unknown catalogue \"" + name + "\".");

    std::shared_ptr<TIndexSnapshot> snapshot;
    TIndexInfo info;
    try {
        // The snapshot is shared, because the document-list reader below holds it through
        // TIndexFileRef.
        snapshot = std::make_shared<TIndexSnapshot>(CatalogueDirectory(settings, name));
        const TIndexFileOpen infoFile = snapshot->Open(kIndexInfoFileName);
        if (!infoFile.file) return notFound("Unknown catalogue \"" + name + "\".");
        ReadIndexInfo(infoFile.file->Descriptor(), infoFile.file->Name(), info);
    } catch (const std::exception&) {
        return notFound("Unknown catalogue \"" + name + "\".");
    }
    // A missing or invalid doc is shown as "?" in every message below.
    const std::string shownDoc = request.doc ? std::to_string(*request.doc) : "?";
    const std::string where = "catalogue \"" + name + "\" document " + shownDoc;

    std::optional<TDocumentFields> document;
    // Any failure while reading the document list or the document's text counts as no document,
    // just like a missing doc.
    if (request.doc) {
        try {
            TSimpleIndexer reader;
            reader.Open(TIndexFileRef(snapshot, kDocumentListFileName), kDocumentNumberWidth);
            reader.LoadBlockTable();
            document = ParseDocumentText(reader.GetDocument(*request.doc));
        } catch (const std::exception&) {
            document.reset();
        }
    }
    if (!document) {
        return notFound("Catalogue \"" + name + "\" holds no document " + shownDoc + ".");
    }
    const std::string& path = document->path;

    const std::optional<std::string> root = ResolveRoot(info.RootDir);
    if (!root) return refused("The " + where + " has no scanned folder to serve from.");
    // A path holding a NUL byte becomes empty so that the check below turns it away, since c_str
    // would cut the path at that byte.
    const std::string stored = path.find('\0') == std::string::npos ? path : std::string();
    struct stat seen {};
    // The path must be absolute and must exist. This stat follows links; its mode is used only to
    // word the refusal when the path is not servable.
    if (stored.empty() || stored.front() != '/' || ::stat(stored.c_str(), &seen) != 0) {
        return notFound("The file " + path + " is no longer there (" + where +
                        "): it has gone since the scan.");
    }
    // When ServableFilePath gives nothing, the earlier stat picks the wording: not a regular file,
    // or outside the root.
    const std::optional<std::string> resolved = ServableFilePath(*root, stored);
    if (!resolved) {
        if (!S_ISREG(seen.st_mode)) {
            return refused("The file " + path + " (" + where + ") is no regular file now.");
        }
        return refused("The file " + path + " (" + where + ") lies outside the scanned folder " +
                       *root + ".");
    }

    // Opened without following links from "/" down: the root and the folders
    // above it were checked by path, and one swapped for a link since must not
    // lead the open out of the root.
    TFd file(OpenResolvedPath(*resolved));
    // errno is read at once, before any string building can change it. ENOENT and ENOTDIR count as
    // gone; any other error is refused with its strerror text.
    if (file.get() < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return notFound("The file " + path + " is no longer there (" + where +
                            "): it has gone since the scan.");
        }
        return refused("The file " + path + " (" + where +
                       ") cannot be opened: " + std::string(std::strerror(error)) + ".");
    }
    struct stat opened {};
    // Checks the file that was actually opened, not the path. On this return, TFd closes the
    // descriptor.
    if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
        return refused("The file " + path + " (" + where + ") is no regular file now.");
    }
    const auto size = static_cast<std::uint64_t>(opened.st_size);
    const TRangeChoice choice = ChooseByteRange(range, size);
    const std::string_view fileName = fileNameOf(path);
    const TServedFileType type = ServedFileTypeOf(fileName);

    TServedFileAnswer answer;
    if (choice.answer == TRangeAnswer::Unsatisfiable) {
        const std::string page =
            messagePage("Range not satisfiable",
                        "The file " + path + " holds " + std::to_string(size) + " bytes.");
        answer.head = "HTTP/1.1 416 Range Not Satisfiable\r\n" + std::string(kServerLine) +
                      "Content-Type: text/html; charset=utf-8\r\nContent-Length: " +
                      std::to_string(page.size()) + "\r\nContent-Range: bytes */" +
                      std::to_string(size) + "\r\nConnection: close\r\n\r\n" + page;
        answer.logLine = "File: Range not satisfiable: " + EscapeForLog(*resolved) + " (" +
                         std::to_string(size) + " bytes)";
        return answer;
    }
    answer.head = headerBlock(choice, size, type, fileName);
    // From here on, TFd no longer closes the descriptor; the answer's body holds it with the
    // chosen first byte and length.
    answer.body = {file.release(), choice.first, choice.length};
    answer.logLine = "File: Sending " + EscapeForLog(*resolved) + " (" + EscapeForLog(where) +
                     "): " + std::to_string(choice.length) + " bytes from " +
                     std::to_string(choice.first) + " of " + std::to_string(size);
    return answer;
}

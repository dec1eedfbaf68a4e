/*
 * Builds complete HTTP responses for the catalogue routes: each is a header block followed by a
 * body, which is a filled HTML template, JSON or generated XML. AnswerCatalogueRoute dispatches on
 * the route kind. The browse answer reads its template, parses the form from the route target,
 * finds the catalogue under INDEX_DIR, and settles status and notice before filling the page.
 * GatewayBaseUrl takes the Host header from the request head so the search description can carry
 * absolute links.
 */
#include "http/CatalogueAnswers.h"

#include <cstring>
#include <exception>
#include <utility>

#include "http/BrowseForm.h"
#include "http/HtmlFiles.h"
#include "http/RequestReader.h"
#include "http/Responses.h"
#include "query/ProblemLog.h"
#include "search/BrowsePage.h"
#include "search/CatalogueDirectory.h"
#include "search/CatalogueFolder.h"
#include "search/CataloguePage.h"
#include "search/HitLink.h"
#include "search/HitPaths.h"
#include "search/PageText.h"
#include "shell/ProgramPaths.h"
#include "text/AsciiCase.h"

namespace {

// Each line ends in CRLF and an extra CRLF closes the head. With no Content-Length, "Connection:
// close" lets the client read the body until the connection ends.
std::string header(std::string_view statusLine, std::string_view contentType) {
    std::string block;
    for (const std::string_view line :
         {statusLine, std::string_view("Server: Mirelund Search server"), contentType,
          std::string_view("Connection: close")}) {
        block += line;
        block += "\r\n";
    }
    block += "\r\n";
    return block;
}

constexpr std::string_view kOk = "HTTP/1.1 200 OK";
constexpr std::string_view kNotFound = "HTTP/1.1 404 Not Found";
constexpr std::string_view kBadRequest = "HTTP/1.1 400 Bad Request";
constexpr std::string_view kHtmlType = "Content-type: text/html";
constexpr std::string_view kJsonType = "Content-type: application/json; charset=utf-8";
constexpr std::string_view kOpenSearchType = "Content-type: application/opensearchdescription+xml";

// The template `name` from HTML_DIR; empty (and a console line) when it cannot be
// read or is empty.
std::string readTemplate(const TGatewaySettings& settings, const char* name) {
    const std::string path = AddTrailingBackslash(settings.HTML_DIR) + name;
    std::string text;
    int error = 0;
    const THtmlFileRead read = ReadHtmlFile(path, text, error);
    // An empty template is treated like a failed read, so callers only need to test for empty
    // text.
    if (read != THtmlFileRead::Read || text.empty()) {
        // A missing file reports "not found" and an unreadable one with an error number reports
        // its system message.
        const std::string why = read == THtmlFileRead::Missing ? "not found"
                                : read == THtmlFileRead::Unreadable && error != 0
                                    ? std::strerror(error)
                                    : "empty";
        ReportProblem("template:" + path,
                      "Catalogues: Can't read template: " + path + " (" + why + ")");
        text.clear();
    }
    return text;
}

std::string indexRoot(const TGatewaySettings& settings) {
    return AddTrailingBackslash(settings.INDEX_DIR);
}

std::string catalogueList(const TGatewaySettings& settings) {
    std::string text = readTemplate(settings, kCataloguesTemplateName);
    // A missing template gives the not-found answer rather than an empty page with status 200.
    if (text.empty()) return NotFoundAnswer(kPageCannotBeDisplayed);
    const TFillText page = FillCataloguePage(std::move(text), ReadCatalogues(indexRoot(settings)));
    return header(kOk, kHtmlType) + page.Text();
}

std::string catalogueListJson(const TGatewaySettings& settings) {
    return header(kOk, kJsonType) + CatalogueListJson(ReadCatalogues(indexRoot(settings)));
}

std::string quoted(std::string_view text) {
    // Wraps names shown in notices in typographic quotation marks (U+201C and U+201D).
    return "\u201C" + std::string(text) + "\u201D";
}

std::string browse(const TRoute& route, const TGatewaySettings& settings) {
    std::string text = readTemplate(settings, kBrowseTemplateName);
    if (text.empty()) return NotFoundAnswer(kPageCannotBeDisplayed);
    const TBrowseForm form = ParseBrowseForm(route.target);
    const std::string root = indexRoot(settings);

    TBrowseView view;
    view.start = form.start;
    view.folder = NormalizeFolderPath(form.path);
    std::string_view status = kOk;
    const auto catalogue = FindCatalogue(root, form.catalogue);
    // Status follows the first problem found: an unknown catalogue gives 404 and a refused path
    // 400, otherwise the folder listing decides.
    if (!catalogue) {
        status = kNotFound;
        view.notice = form.catalogue.empty()
                          ? "No catalogue was named."
                          : "There is no catalogue " + quoted(form.catalogue) + ".";
    } else if (const std::string problem = BrowsePathProblem(form.path); !problem.empty()) {
        status = kBadRequest;
        view.catalogueDirectory = catalogue->directory;
        view.catalogueName = catalogue->ShownName();
        // The refused path is not shown as the current folder.
        view.folder.clear();
        view.notice = problem;
    } else {
        view.catalogueDirectory = catalogue->directory;
        view.catalogueName = catalogue->ShownName();
        // The link a result row gives the same file.
        view.fileLink = [&settings, directory = catalogue->directory](const TFolderEntry& entry) {
            return HrefLink(HitLinkTarget(settings, directory, entry.document, entry.path),
                            entry.name, settings.USE_BLANK);
        };
        try {
            // hasPath tells an absent `path` (the catalogue's start folder) apart from a sent
            // empty one (the top).
            TFolderListing listing = form.hasPath ? ReadCatalogueFolder(root, *catalogue, form.path)
                                                  : ReadCatalogueStartFolder(root, *catalogue);
            view.folder = listing.Folder();
            const bool found = listing.Found();
            view.entries = std::move(listing).Entries();
            if (!found) {
                // Nothing found at the top folder means an empty catalogue, which keeps status
                // 200; a missing named folder gives 404.
                if (view.folder.empty()) {
                    view.notice = "This catalogue holds no files.";
                } else {
                    status = kNotFound;
                    view.notice =
                        "There is no folder " + quoted(view.folder) + " in this catalogue.";
                }
            }
        } catch (const std::exception& e) {
            ReportProblem(
                "Catalogues: index " + root + catalogue->directory,
                "Catalogues: Can't read index " + root + catalogue->directory + "/: " + e.what());
            // A failed index read keeps the status chosen so far (200), shows no rows and only a
            // notice.
            view.entries.clear();
            view.notice = "This catalogue cannot be read now.";
        }
    }
    const TBrowsePage page = FillBrowsePage(std::move(text), view);
    return header(status, kHtmlType) + page.text.Text();
}

bool isHostByte(char c) {
    // Letters, digits, '.', '-', ':' for a port, and brackets for an IPv6 literal.
    return AsciiIsLetter(c) || AsciiIsDigit(c) || c == '.' || c == '-' || c == ':' || c == '[' ||
           c == ']';
}

}  // namespace

std::string GatewayBaseUrl(std::string_view request, std::string_view rootUrl) {
    const std::size_t headEnd = FindHeadEnd(request);
    std::string_view head =
        request.substr(0, headEnd == std::string_view::npos ? request.size() : headEnd);
    std::string_view host;
    while (!head.empty()) {
        const std::size_t lineEnd = head.find('\n');
        std::string_view line = head.substr(0, lineEnd);
        head.remove_prefix(lineEnd == std::string_view::npos ? head.size() : lineEnd + 1);
        // Matches only "Host:" at the very start of a line, in any case; the first such line wins.
        if (line.size() >= 5 && AsciiUpperCase(line.substr(0, 5)) == "HOST:") {
            host = TrimControls(line.substr(5));
            break;
        }
    }
    // An empty or over-long Host, or one with any other byte, gives an empty base, so the
    // description falls back to relative links.
    if (host.empty() || host.size() > 255) return {};
    for (const char c : host) {
        if (!isHostByte(c)) return {};
    }
    std::string base = "http://" + std::string(host) + std::string(rootUrl);
    while (base.ends_with('/')) base.pop_back();
    return base;
}

std::string OpenSearchDescription(std::string_view base) {
    // The base is escaped because it is placed inside XML text and attributes.
    const std::string prefix = base.empty() ? std::string() : HtmlEscape(base) + "/";
    // The description format's XML namespace.
    constexpr std::string_view kNamespace =
        "http://a9.com/-/sp"
        "ec/opensearch/1.1/";
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<OpenSearchDescription xmlns=\"" + std::string(kNamespace) + "\">\n";
    xml += "  <ShortName>Catalogue search</ShortName>\n";
    xml +=
        "  <Description>Search the file names, folders and contents of the disk "
        "catalogues</Description>\n";
    xml += "  <InputEncoding>UTF-8</InputEncoding>\n";
    xml +=
        "  <Image width=\"32\" height=\"32\" type=\"image/png\">" + prefix + "logo.png</Image>\n";
    // {searchTerms} is the OpenSearch placeholder that the client fills with the user's query.
    xml += "  <Url type=\"text/html\" method=\"get\" template=\"" + prefix +
           "Result.html?querytext={searchTerms}\"/>\n";
    xml += "</OpenSearchDescription>\n";
    return xml;
}

std::string AnswerCatalogueRoute(const TRoute& route, std::string_view request,
                                 const TGatewaySettings& settings) {
    switch (route.kind) {
        case TRouteKind::Catalogues:
            return catalogueList(settings);
        case TRouteKind::CataloguesApi:
            return catalogueListJson(settings);
        case TRouteKind::Browse:
            return browse(route, settings);
        case TRouteKind::OpenSearch:
            // The description is generated in code, so it does not depend on a template in
            // HTML_DIR.
            return header(kOk, kOpenSearchType) +
                   OpenSearchDescription(GatewayBaseUrl(request, settings.ROOT_URL));
        default:
            // Any other route kind gets the not-found answer.
            return NotFoundAnswer(kPageCannotBeDisplayed);
    }
}

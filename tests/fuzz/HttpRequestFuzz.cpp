// Arbitrary request bytes through everything a request thread does short of
// sockets and files: measuring, classifying and routing the request, splitting
// and decoding the form, inserting its values into a page, escaping log texts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "http/FormDecoding.h"
#include "http/FormValueInsertion.h"
#include "http/LogText.h"
#include "http/RequestReader.h"
#include "http/RequestRoute.h"
#include "search/PageText.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// C0 controls, DEL, or a UTF-8 C1 control (C2 80 to C2 9F).
bool holdsControl(std::string_view text) {
    // Scans byte by byte, so a 0xC2 as the last byte has no follower and is not counted;
    // "a\xC2\x85" returns true at index 1.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return true;
        if (byte == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

void checkEscapedHtml(std::string_view value) {
    // After escaping, none of the four quote and angle characters may remain, and the text may
    // only grow.
    const std::string escaped = HtmlEscape(value);
    check(escaped.find_first_of("<>\"'") == std::string::npos);
    check(escaped.size() >= value.size());
}

void checkForm(std::string_view query, bool isPost) {
    // Each non-empty field must occur in the query, hold no '&' after its first byte, and decode
    // to no more bytes than it had.
    for (const std::string_view field : SplitFormFields(query)) {
        check(field.empty() || query.find(field) != std::string_view::npos);
        check(field.find('&', 1) == std::string_view::npos);
        check(DecodeFormValue(field).size() <= field.size());
    }
    const TSearchForm form = ParseSearchForm(query, isPost);
    // A POST form must report startitem 0, whatever the query holds.
    if (isPost) check(form.startitem == 0);
    checkEscapedHtml(form.querytext);
    checkEscapedHtml(form.extension);

    // The query itself serves as the page, so insertion must never remove bytes from it.
    std::string page(query);
    const std::size_t before = page.size();
    InsertFormValues(page, form);
    check(page.size() >= before);
    check(!holdsControl(EscapeForLog(form.querytext)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view request(reinterpret_cast<const char*>(data), size);

    // A 16-byte cap leaves most inputs over the limit, while 64 KiB lets them complete; both caps
    // must hold the same length rules.
    for (const std::size_t maxBytes : {std::size_t(16), std::size_t(64 * 1024)}) {
        const TRequestExtent extent = MeasureRequest(request, maxBytes);
        if (extent.state == TRequestExtentState::Complete) {
            check(extent.length >= 1 && extent.length <= request.size());
            check(extent.length <= maxBytes);
        }
        // NeedMore with a length names a total larger than what arrived but still within the cap.
        if (extent.state == TRequestExtentState::NeedMore && extent.length != 0) {
            check(extent.length > request.size() && extent.length <= maxBytes);
        }
    }

    // Byte by byte, as a trickling client sends it, the collector reaches the same state.
    if (request.size() <= 4096) {
        // Inputs up to 4096 bytes are fed one byte per Add call; the final state must equal the
        // whole-request measure.
        TRequestCollector collector(64 * 1024);
        TRequestExtentState state = TRequestExtentState::NeedMore;
        for (std::size_t i = 0; i < request.size(); ++i)
            state = collector.Add(request.substr(i, 1));
        check(state == MeasureRequest(request, 64 * 1024).state);
    }

    // Routes the request both without a root URL and with "/find".
    for (const std::string_view rootUrl : {std::string_view(), std::string_view("/find")}) {
        const TRoute route = RouteRequest(request, rootUrl);
        check(route.method == ClassifyMethod(request));
        check(!holdsControl(EscapeForLog(route.path)));
        switch (route.kind) {
            case TRouteKind::Image:
                // An image target must hold no parent segment.
                check(!HasParentSegment(route.target));
                break;
            case TRouteKind::Search:
                check(route.method == THttpMethod::Get || route.method == THttpMethod::Post);
                checkForm(route.target, route.method == THttpMethod::Post);
                break;
            default:
                // Routes other than image and search must carry no target.
                check(route.target.empty());
        }
    }
    // The raw request is also parsed as a GET form, whatever its route.
    checkForm(request, false);
    return 0;
}

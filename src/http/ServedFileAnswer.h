#pragma once
// The answer to GET file?catalogue=NAME&doc=N (SERVE_FILES): document N of the
// catalogue's document list, sent read-only when it is a regular file inside the
// catalogue's resolved RootDir. The path comes from the index, never from the
// request; every component below the root is opened without following links, so
// a link swapped in after the check is refused, and the file is opened
// non-blocking and must be a regular file once open (a FIFO never blocks).

#include <optional>
#include <string>
#include <string_view>

#include "http/FileTail.h"
#include "search/GatewaySettings.h"

struct TServedFileAnswer {
    // The header block (and for a refusal the whole answer).
    std::string head;
    // The bytes of the file that follow the head; no file for a refusal.
    TFileTail body;
    // The line for the request log.
    std::string logLine;
};

// `query` is the request path's part after '?'; `range` the Range header's value.
// Without SERVE_FILES the answer is the not-found answer of unknown paths.
TServedFileAnswer AnswerServedFile(const TGatewaySettings& settings, std::string_view query,
                                   std::optional<std::string_view> range);

// The fields catalogue and doc of a query ('&'-separated name=value pairs, values
// form-decoded); the last of a repeated name counts. doc is nullopt unless it is
// decimal digits naming a number below 2^31.
struct TServedFileQuery {
    std::string catalogue;
    std::optional<std::int32_t> doc;
};
TServedFileQuery ParseServedFileQuery(std::string_view query);

/*
 * Serves extract requests one at a time until the peer closes the socket. Each document's text or
 * failure reason goes back as one answer, and the received descriptor is closed before answering.
 */
#include "catalogue/DocumentWorker.h"

#include <unistd.h>

#include <exception>
#include <new>
#include <string>

#include "catalogue/DocumentText.h"
#include "catalogue/ExtractorProtocol.h"

int RunDocumentWorker(int socket) {
    try {
        for (;;) {
            TExtractRequest request;
            if (!ReceiveExtractRequest(socket, request)) return 0;
            std::string answer;
            try {
                const std::string text = DocumentText(request.fd, request.format, request.maxBytes,
                                                      request.archiveDepth);
                answer = ExtractAnswer(kAnswerText, text);
            } catch (const std::bad_alloc&) {
                // Placed before the std::exception handler, which would also catch bad_alloc, so
                // memory exhaustion gets a plain reason.
                answer = ExtractAnswer(kAnswerFailed, "needs more memory than allowed");
            } catch (const std::exception& e) {
                answer = ExtractAnswer(kAnswerFailed, e.what());
            }
            ::close(request.fd);
            SendAll(socket, answer);
        }
    } catch (const std::exception&) {
        return 1;
    }
}

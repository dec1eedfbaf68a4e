#pragma once
// The worker side of ExtractorProtocol.h: answers requests on `socket` with
// DocumentText until the socket closes. A document that cannot be read gets a
// kAnswerFailed answer with the reason; the worker goes on with the next.
// Returns 0 at the end of the conversation, 1 when the socket fails.

int RunDocumentWorker(int socket);

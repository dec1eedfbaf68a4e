#pragma once
// The conversation between catalogue scan and its document worker
// (catalogue-extract) over a Unix stream socket:
// - request, scanner to worker: 8 bytes, the EDocumentFormat, the levels of
//   archives to list (an Archive's; 0 counts as 1), two zero bytes and the
//   largest text wanted (32-bit little-endian), with the open file's descriptor
//   passed alongside (SCM_RIGHTS);
// - answer: a status byte (kAnswerText or kAnswerFailed), a 32-bit little-endian
//   length, then that many bytes: the text, or the reason it could not be read.
// The worker handles one request at a time and ends when the socket closes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/ExtractFormats.h"

inline constexpr std::size_t kRequestBytes = 8;
inline constexpr std::uint8_t kAnswerText = 0;
inline constexpr std::uint8_t kAnswerFailed = 1;
inline constexpr std::uint32_t kMaxAnswerBytes = std::uint32_t{1} << 30;

struct TExtractRequest {
    EDocumentFormat format = EDocumentFormat::None;
    std::uint32_t maxBytes = 0;
    std::uint8_t archiveDepth = 1;
    int fd = -1;  // received: owned by the receiver
};

// Sends a request with `request.fd`. Throws std::system_error.
void SendExtractRequest(int socket, const TExtractRequest& request);

// Receives a request; false at the end of the conversation. Throws
// std::system_error, or std::runtime_error for a malformed request.
bool ReceiveExtractRequest(int socket, TExtractRequest& request);

// Writes all of `bytes`, retrying short writes. Throws std::system_error.
void SendAll(int socket, std::string_view bytes);

// An answer's bytes: the status, the length and `body`.
std::string ExtractAnswer(std::uint8_t status, std::string_view body);

/*
 * Encodes both directions between scanner and worker on a Unix stream socket. A request is a
 * kRequestBytes block: byte 0 holds the format, byte 1 the archive depth and bytes 4 to 7
 * maxBytes. It is sent in one sendmsg with the file descriptor attached as SCM_RIGHTS. An answer
 * is a status byte, a 4-byte length and the body, with all numbers little-endian.
 */
#include "catalogue/ExtractorProtocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace {

void putU32(char* at, std::uint32_t value) {
    // 0x01020304 is stored as the bytes 04 03 02 01.
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>(value >> (8 * i));
}

std::uint32_t getU32(const char* at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(at[i]);
    return value;
}

}  // namespace

void SendExtractRequest(int socket, const TExtractRequest& request) {
    // Zeroed so the unused bytes go out as 0.
    char bytes[kRequestBytes] = {};
    bytes[0] = static_cast<char>(request.format);
    bytes[1] = static_cast<char>(request.archiveDepth);
    putU32(bytes + 4, request.maxBytes);
    iovec data{bytes, sizeof bytes};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &request.fd, sizeof(int));
    for (;;) {
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE; a short send is reported
        // as EPIPE as well.
        const ssize_t n = ::sendmsg(socket, &message, MSG_NOSIGNAL);
        if (n == static_cast<ssize_t>(sizeof bytes)) return;
        if (n < 0 && errno == EINTR) continue;
        throw std::system_error(n < 0 ? errno : EPIPE, std::generic_category(), "send request");
    }
}

bool ReceiveExtractRequest(int socket, TExtractRequest& request) {
    char bytes[kRequestBytes];
    iovec data{bytes, sizeof bytes};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n;
    do {
        // MSG_WAITALL waits for the whole block; MSG_CMSG_CLOEXEC marks the received descriptor
        // close-on-exec.
        n = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC | MSG_WAITALL);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw std::system_error(errno, std::generic_category(), "receive request");
    request.fd = -1;
    for (cmsghdr* h = CMSG_FIRSTHDR(&message); h != nullptr; h = CMSG_NXTHDR(&message, h))
        if (h->cmsg_level == SOL_SOCKET && h->cmsg_type == SCM_RIGHTS &&
            h->cmsg_len == CMSG_LEN(sizeof(int)))
            std::memcpy(&request.fd, CMSG_DATA(h), sizeof(int));
    // No bytes and no descriptor: the scanner closed its end, which is a normal finish.
    if (n == 0 && request.fd < 0) return false;
    if (n != static_cast<ssize_t>(sizeof bytes) || request.fd < 0) {
        // A descriptor that came with a bad request is closed so it does not leak.
        if (request.fd >= 0) ::close(request.fd);
        throw std::runtime_error("malformed request");
    }
    request.format = static_cast<EDocumentFormat>(bytes[0]);
    // A depth of 0 is read as 1.
    request.archiveDepth = std::max<std::uint8_t>(1, static_cast<std::uint8_t>(bytes[1]));
    request.maxBytes = getU32(bytes + 4);
    return true;
}

void SendAll(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        // send may take only part of the bytes; the loop goes on with the rest.
        const ssize_t n = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "send");
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string ExtractAnswer(std::uint8_t status, std::string_view body) {
    // Bodies past kMaxAnswerBytes are cut, since TExtractorProcess::Receive rejects longer ones.
    body = body.substr(0, kMaxAnswerBytes);
    std::string answer(5, '\0');
    answer[0] = static_cast<char>(status);
    putU32(answer.data() + 1, static_cast<std::uint32_t>(body.size()));
    answer += body;
    return answer;
}

#pragma once
// The scanner's side of the document worker: catalogue-extract runs as a child
// process, started on the first document and restarted after a document that
// crashed it or took longer than the time allowed (the worker is then killed).
// Documents are handed over as open descriptors (ExtractorProtocol.h), so the
// worker reads exactly the file the walk opened.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "catalogue/ExtractFormats.h"

// A document whose text could not be read; the message says why.
class EExtractFailed : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TExtractorProcess {
  public:
    // `worker`: the program to run; `timeout`: the time allowed per document.
    TExtractorProcess(std::string worker, std::chrono::milliseconds timeout);
    ~TExtractorProcess();
    TExtractorProcess(const TExtractorProcess&) = delete;
    TExtractorProcess& operator=(const TExtractorProcess&) = delete;

    // The text of the open file `fd` of `format`, at most `maxBytes` bytes. Throws
    // EExtractFailed for this document (the next one gets a fresh worker when this
    // one crashed or was killed), std::system_error when no worker can be started.
    // `archiveDepth`: the levels of archives whose members are listed.
    std::string Extract(int fd, EDocumentFormat format, std::size_t maxBytes,
                        unsigned archiveDepth = 1) {
        Send(fd, format, maxBytes, archiveDepth);
        return Receive();
    }

    // Extract in two steps, so that several workers read at once: Send hands the
    // document over (the caller may close `fd` then) and starts its time; Receive
    // waits for its text. Send throws std::system_error when no worker can be
    // started; Receive throws EExtractFailed.
    void Send(int fd, EDocumentFormat format, std::size_t maxBytes, unsigned archiveDepth = 1);
    std::string Receive();
    // Between Send and Receive.
    bool Busy() const { return busy_; }

  private:
    void start();
    void stop(bool kill);
    // Reads exactly `size` bytes before the deadline into `out`; throws EExtractFailed.
    void receive(char* out, std::size_t size, std::chrono::steady_clock::time_point deadline);

    std::string worker_;
    std::chrono::milliseconds timeout_;
    pid_t pid_ = -1;
    int socket_ = -1;
    // The document sent last.
    bool busy_ = false;
    bool sendFailed_ = false;
    EDocumentFormat format_ = EDocumentFormat::None;
    std::uint32_t maxBytes_ = 0;
    std::chrono::steady_clock::time_point deadline_;
};

// catalogue-extract in the directory of the running program.
std::string DefaultExtractWorker();

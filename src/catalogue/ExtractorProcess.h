#pragma once
// The scanner's side of the document worker: catalogue-extract runs as a child
// process, started on the first document and restarted after a document that
// crashed it or took longer than the time allowed (the worker is then killed).
// Documents are handed over as open descriptors (ExtractorProtocol.h), so the
// worker reads exactly the file the walk opened.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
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
    std::string Extract(int fd, EDocumentFormat format, std::size_t maxBytes);

  private:
    void start();
    void stop(bool kill);
    // Reads exactly `size` bytes before the deadline into `out`; throws EExtractFailed.
    void receive(char* out, std::size_t size, std::chrono::steady_clock::time_point deadline);

    std::string worker_;
    std::chrono::milliseconds timeout_;
    pid_t pid_ = -1;
    int socket_ = -1;
};

// catalogue-extract in the directory of the running program.
std::string DefaultExtractWorker();

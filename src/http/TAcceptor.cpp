#include "http/TAcceptor.h"

#include "http/SearchLanes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <semaphore>
#include <string>
#include <system_error>
#include <utility>

// Shared by the acceptor and its request threads, which may outlive it.
struct TAcceptor::TRequestSlots {
    std::mutex mutex;
    std::condition_variable freed;  // a connection was served
    std::condition_variable work;   // a connection was queued, or the acceptor stops
    std::size_t running = 0;        // connections accepted and not yet served (the cap)
    std::size_t idle = 0;           // request threads waiting for a connection
    std::deque<std::unique_ptr<THTTPRequest>> queued;
    bool closing = false;
};

namespace {

// How long a request thread that has served its connection waits for another.
constexpr std::chrono::seconds kRequestThreadIdleTime{2};

// Accept failures that repeat at once until something else frees resources; a
// short pause keeps them from filling the log at full speed.
bool isResourceShortage(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// Only a few searches run at once, costly ones in a narrower lane of their own
// (http/SearchLanes.h).
TResultPageBuilder boundSearches(TResultPageBuilder buildPage) {
    return BoundSearchesByLane(std::move(buildPage));
}

}  // namespace

std::size_t TAcceptor::MaxSearchesAtOnce() {
    return std::max<std::size_t>(4, 2 * std::size_t{std::thread::hardware_concurrency()});
}

TAcceptor::TAcceptor(const TGatewaySettings& settings, TGatewayHost& host,
                     TResultPageBuilder buildPage, std::size_t maxRequestThreads,
                     TRequestOptions requestOptions)
    : settings_(settings),
      host_(host),
      buildPage_(boundSearches(std::move(buildPage))),
      maxRequestThreads_(maxRequestThreads == 0 ? 1 : maxRequestThreads),
      requestOptions_(requestOptions),
      slots_(std::make_shared<TRequestSlots>()) {}

TAcceptor::~TAcceptor() {
    Stop();
    if (thread_.joinable()) thread_.join();
}

void TAcceptor::Start() {
    if (thread_.joinable()) return;
    snapshot_ = std::make_shared<const TGatewaySettings>(settings_);
    thread_ = std::thread(&TAcceptor::run, this);
}

void TAcceptor::Stop() {
    {
        const std::lock_guard lock(socketMutex_);
        stop_ = true;
        if (listenSocket_ >= 0) ::shutdown(listenSocket_, SHUT_RDWR);
    }
    // Taking the lock orders the flag before any waiter's next look at it, so the
    // notification cannot fall between its check and its sleep.
    { const std::lock_guard lock(slots_->mutex); }
    slots_->freed.notify_all();
}

bool TAcceptor::Finished() const {
    return finished_;
}

std::size_t TAcceptor::RunningRequestThreads() const {
    const std::lock_guard lock(slots_->mutex);
    return slots_->running;
}

int TAcceptor::openListeningSocket() {
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0) {
        host_.ConsoleLog("Acceptor: Can't create socket: " + std::to_string(errno));
        return -1;
    }
    // A restart right after a stop must find the port free although connections
    // of the last run may linger in TIME_WAIT.
    const int on = 1;
    ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<std::uint16_t>(snapshot_->HTTP_PORT & 0xFFFF));
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        const int error = errno;
        ::close(handle);
        host_.ConsoleLog("Acceptor: Can't bind: " + std::to_string(error));
        return -1;
    }
    if (::listen(handle, 3) < 0) {
        const int error = errno;
        ::close(handle);
        host_.ConsoleLog("Acceptor: Can't listen: " + std::to_string(error));
        return -1;
    }
    return handle;
}

bool TAcceptor::waitForSlot() {
    std::unique_lock lock(slots_->mutex);
    slots_->freed.wait(lock, [this] { return stop_ || slots_->running < maxRequestThreads_; });
    return !stop_;
}

void TAcceptor::serveRequests(std::shared_ptr<TRequestSlots> slots,
                              std::unique_ptr<THTTPRequest> request) {
    for (;;) {
        request->Run();
        request.reset();  // closes the connection before its slot is free
        std::unique_lock lock(slots->mutex);
        --slots->running;
        slots->freed.notify_one();
        ++slots->idle;
        slots->work.wait_for(lock, kRequestThreadIdleTime,
                             [&] { return !slots->queued.empty() || slots->closing; });
        --slots->idle;
        if (slots->queued.empty()) return;
        request = std::move(slots->queued.front());
        slots->queued.pop_front();
    }
}

void TAcceptor::startRequest(int connection) {
    std::unique_ptr<THTTPRequest> request;
    try {
        request = std::make_unique<THTTPRequest>(connection, snapshot_, host_, buildPage_,
                                                 requestOptions_);
    } catch (...) {
        ::close(connection);
        throw;
    }
    {
        const std::lock_guard lock(slots_->mutex);
        ++slots_->running;
        // Each queued connection has an idle thread of its own to take it.
        if (slots_->idle > slots_->queued.size()) {
            slots_->queued.push_back(std::move(request));
            slots_->work.notify_one();
            return;
        }
    }
    try {
        std::thread(serveRequests, slots_, std::move(request)).detach();
    } catch (const std::system_error& e) {
        // The request went with the thread object that never ran: its socket is closed.
        {
            const std::lock_guard lock(slots_->mutex);
            --slots_->running;
        }
        host_.ConsoleLog("Acceptor: Can't start request thread: " +
                         std::to_string(e.code().value()));
    }
}

void TAcceptor::run() {
    const int handle = openListeningSocket();
    bool listening = false;
    if (handle >= 0) {
        const std::lock_guard lock(socketMutex_);
        if (stop_) {
            ::close(handle);
        } else {
            listenSocket_ = handle;
            listening = true;
        }
    }
    if (listening) {
        host_.ConsoleLog("Acceptor: Waiting for connections...");
        while (!stop_ && waitForSlot()) {
            const int connection = ::accept4(listenSocket_, nullptr, nullptr, SOCK_CLOEXEC);
            if (stop_) {
                if (connection >= 0) ::close(connection);
                break;
            }
            if (connection < 0) {
                const int error = errno;
                if (error == EINTR) continue;
                host_.ConsoleLog("Acceptor: Can't accept: -1 - " + std::to_string(error));
                if (isResourceShortage(error)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                continue;
            }
            try {
                startRequest(connection);
            } catch (const std::exception& e) {
                host_.ConsoleLog(std::string("Acceptor: Can't start request thread: ") + e.what());
            }
        }
        const std::lock_guard lock(socketMutex_);
        ::close(listenSocket_);
        listenSocket_ = -1;
    }
    finished_ = true;
}

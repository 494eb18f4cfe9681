#include "platform/loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/unique_fd.hpp"
#include "platform/answer_plan.hpp"
#include "platform/http_wire.hpp"
#include "platform/same_secret.hpp"

namespace tarvelo::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxConnections = 64;
constexpr std::size_t kMaxHead = 16 * 1024;
constexpr std::size_t kChunk = 256 * 1024;
// The whole request head, from its first byte; a page's request head comes in one piece.
constexpr auto kHeadTime = std::chrono::seconds(5);
// A kept-alive connection waiting for its next request.
constexpr auto kIdleTime = std::chrono::seconds(30);
// A reader that stops taking a body (a paused media element) gives up its connection after this.
constexpr int kStalledSendSeconds = 60;

// Reads `errno`, so it has to run directly after the failed call, before anything else can
// overwrite it.
[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// One send may take only part of the bytes, so the loop drops what went out and sends the rest.
// MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE, which by default
// ends the process. The send timeout set in `serve` also surfaces here as an error and gives up
// the answer.
bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Reads the body no faster than the socket takes it: one buffer per request, never the whole body.
bool send_body(int fd, const BodySource& body) {
    const std::uint64_t size = body.size();
    // With full reads, a body of 600 KiB goes out as 256, 256 and 88 KiB; one of 10 bytes gets a
    // 10-byte buffer, and an empty one skips the loop.
    std::string buffer(static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size)), '\0');
    for (std::uint64_t at = 0; at < size;) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - at));
        const std::ptrdiff_t got = body.read_at(at, buffer.data(), wanted);
        if (got <= 0) return false;  // the announced length can no longer be kept
        if (!send_all(fd, std::string_view(buffer.data(), static_cast<std::size_t>(got)))) return false;
        // Advances by what was read, not by what was wanted, so a short read only costs another
        // round.
        at += static_cast<std::uint64_t>(got);
    }
    return true;
}

HttpResponse plain(int status) {
    HttpResponse answer;
    answer.status = status;
    answer.content_type = "text/plain; charset=utf-8";
    answer.body = std::string(reason_phrase(status));
    return answer;
}

// Where a connection is: only one waiting for a request head may be pushed out for a newcomer.
enum Phase : int { kAwaitingHead, kServing, kEvicted };

}  // namespace

// The settings, port, host and descriptors are filled in before the acceptor starts and only read
// while threads run, so they need no lock. `connections` is changed under `mutex`.
struct LoopbackServer::State {
    LoopbackOptions options;
    std::vector<std::string> allowed_origins;
    UniqueFd listener;
    UniqueFd wake;
    std::uint16_t port = 0;
    std::string host;  // the only Host header accepted

    struct Connection {
        int fd = -1;
        // The connection's thread and the acceptor both leave kAwaitingHead by compare-exchange,
        // so exactly one of them wins: either the request is served or the connection is evicted,
        // not both.
        std::atomic<int> phase{kAwaitingHead};
        std::atomic<Clock::rep> waiting_since{Clock::now().time_since_epoch().count()};
        std::atomic<bool> done{false};
        std::thread thread;
    };
    std::mutex mutex;
    // A list, because each thread keeps a reference to its own entry, which must stay put while
    // others are added or erased.
    std::list<Connection> connections;
    std::atomic<bool> stopping{false};
    std::thread acceptor;

    void accept_loop();
    void signal_wake() const;
    void reap_finished();
    bool make_room();
    void serve(Connection& connection);
    HttpResponse route(const HttpRequest& request) const;
    bool send_answer(int fd, const HttpRequest& request, HttpResponse answer) const;
};

LoopbackServer::LoopbackServer(LoopbackOptions options) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.options = std::move(options);
    s.listener.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s.listener) fail("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(s.listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fail("bind");
    if (::listen(s.listener.get(), 128) != 0) fail("listen");
    socklen_t length = sizeof address;
    // Port 0 let the system choose, so the real number is known only after asking for it; the Host
    // check and the own origin are both built from it.
    if (::getsockname(s.listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) fail("getsockname");
    s.port = ntohs(address.sin_port);
    s.host = "127.0.0.1:" + std::to_string(s.port);
    s.allowed_origins = s.options.allowed_origins;
    if (s.options.allow_own_origin) s.allowed_origins.push_back("http://" + s.host);
    s.wake.reset(::eventfd(0, EFD_CLOEXEC));
    if (!s.wake) fail("eventfd");
    // Comes last because the thread uses the listener, the eventfd and the host at once. `s` lives
    // on the heap behind `state_`, so the reference stays good if the constructor's frame is gone.
    s.acceptor = std::thread([&s] { s.accept_loop(); });
}

LoopbackServer::~LoopbackServer() {
    State& s = *state_;
    // The flag is set before the wake, so the acceptor finds it when it comes round. Joining the
    // acceptor first means no connection can be added while the list is shut down and joined.
    s.stopping = true;
    s.signal_wake();
    s.acceptor.join();
    std::lock_guard lock(s.mutex);
    for (auto& connection : s.connections) ::shutdown(connection.fd, SHUT_RDWR);
    // A thread inside the handler is waited for, however long the handler takes. Connection
    // threads do not take `mutex`, so joining them with it held cannot deadlock.
    for (auto& connection : s.connections) connection.thread.join();
}

std::uint16_t LoopbackServer::port() const { return state_->port; }
std::string LoopbackServer::origin() const { return "http://" + state_->host; }
std::string LoopbackServer::base() const { return origin() + "/" + state_->options.secret; }

void LoopbackServer::State::signal_wake() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake.get(), &one, sizeof one);
}

void LoopbackServer::State::reap_finished() {
    std::lock_guard lock(mutex);
    for (auto it = connections.begin(); it != connections.end();) {
        // `done` is the last thing a thread sets before its final wake, so this join hardly waits.
        if (it->done) {
            it->thread.join();
            it = connections.erase(it);
        } else {
            ++it;
        }
    }
}

// With every slot taken, the connection that has waited longest for a request head is closed; a
// connection busy with an answer is never cut. Called with `mutex` held.
bool LoopbackServer::State::make_room() {
    std::size_t live = 0;
    Connection* oldest = nullptr;
    for (auto& connection : connections) {
        const int phase = connection.phase;
        // Finished and evicted entries hold no slot although they are still listed; the list can
        // therefore be longer than `kMaxConnections` for a moment.
        if (connection.done || phase == kEvicted) continue;
        ++live;
        if (phase == kAwaitingHead && (!oldest || connection.waiting_since < oldest->waiting_since))
            oldest = &connection;
    }
    if (live < kMaxConnections) return true;
    int expected = kAwaitingHead;
    // The chosen connection may have received its head since the scan and moved to kServing. The
    // exchange then fails and the newcomer is turned away instead of the answer being cut.
    if (!oldest || !oldest->phase.compare_exchange_strong(expected, kEvicted)) return false;
    ::shutdown(oldest->fd, SHUT_RDWR);
    return true;
}

// Sleeps until a client calls, a connection ends or the server stops: an idle server wakes no one.
void LoopbackServer::State::accept_loop() {
    while (!stopping) {
        pollfd fds[2] = {{listener.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        // One read resets the eventfd's counter, however many wakes piled up. Without it, poll
        // would return at once on every round.
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] auto drained = ::read(wake.get(), &count, sizeof count);
        }
        reap_finished();
        if (stopping || !(fds[0].revents & POLLIN)) continue;
        const int fd = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex);
        if (!make_room()) {
            const std::string busy = response_head(
                503, {{"X-Content-Type-Options", "nosniff"}, {"Content-Length", "0"}, {"Connection", "close"}});
            // Must not wait for the client: this is the acceptor's own thread, and it holds
            // `mutex`.
            [[maybe_unused]] auto sent = ::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(fd);
            continue;
        }
        Connection& connection = connections.emplace_back();
        connection.fd = fd;
        connection.thread = std::thread([this, &connection] {
            serve(connection);
            ::close(connection.fd);
            connection.done = true;
            // Sent after `done` is set; the other way round, the acceptor could wake, find nothing
            // to reap and sleep on with the entry left behind.
            signal_wake();
        });
    }
}

void LoopbackServer::State::serve(Connection& connection) {
    const int fd = connection.fd;
    timeval send_limit{kStalledSendSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof send_limit);
    RequestHeadReader reader(kHeadTime, kMaxHead);
    Clock::time_point idle_since = Clock::now();
    char chunk[4096];
    while (!stopping) {
        RequestHead head;
        const HeadState state = reader.next(Clock::now(), head);
        if (state == HeadState::Incomplete) {
            // A started head runs against the reader's deadline; otherwise the idle time counts
            // from the connection's start or its last answer.
            const Clock::time_point until = reader.deadline().value_or(idle_since + kIdleTime);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0 && !reader.deadline()) return;  // idle for too long: the client opens a new one
            pollfd wait{fd, POLLIN, 0};
            // The cast to milliseconds rounds down, so 0.4 ms left becomes 0; the added 1 keeps
            // poll from spinning with a zero timeout. When a head's deadline has passed, this
            // waits at most 1 ms before the reader is asked again.
            const int ready = ::poll(&wait, 1, static_cast<int>(std::max<long long>(left, 0) + 1));
            if (ready < 0 && errno != EINTR) return;
            if (ready <= 0) continue;
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got < 0 && errno == EINTR) continue;
            // Zero means the client closed its side, or `make_room` or the destructor shut the
            // socket down.
            if (got <= 0) return;
            reader.add(std::string_view(chunk, static_cast<std::size_t>(got)), Clock::now());
            continue;
        }
        if (state != HeadState::Complete) {
            const int status = state == HeadState::TooLarge ? 431 : state == HeadState::Expired ? 408 : 400;
            send_answer(fd, {}, plain(status));
            return;
        }
        int expected = kAwaitingHead;
        if (!connection.phase.compare_exchange_strong(expected, kServing)) return;  // given up for a newcomer
        // Neither GET nor HEAD carries a body; one that comes anyway would be read as the next request.
        const std::string* body_length = head.request.header("Content-Length");
        if (head.request.header("Transfer-Encoding") || (body_length && *body_length != "0")) {
            send_answer(fd, head.request, plain(400));
            return;
        }
        if (!send_answer(fd, head.request, route(head.request)) || !head.keep_alive) return;
        // The new waiting time is stored before the phase. In the reverse order `make_room` could
        // see a waiting connection with its old time and evict it as the oldest.
        idle_since = Clock::now();
        connection.waiting_since = idle_since.time_since_epoch().count();
        connection.phase = kAwaitingHead;
    }
}

HttpResponse LoopbackServer::State::route(const HttpRequest& request) const {
    const std::string* host_header = request.header("Host");
    if (!host_header || *host_header != host) return plain(403);
    if (request.method != "GET" && request.method != "HEAD") {
        HttpResponse answer = plain(405);
        answer.headers.push_back({"Allow", "GET, HEAD"});
        return answer;
    }
    const std::string_view path = request.path;
    const std::size_t secret_end = path.find('/', 1);
    // With the secret "abc", "/abc/x.html" has its second slash at 4: positions 1 to 3 are
    // compared, and the handler gets "/x.html". "/abc" without a second slash is answered 404.
    if (path.empty() || path.front() != '/' || secret_end == std::string_view::npos ||
        !same_secret(path.substr(1, secret_end - 1), options.secret))
        return plain(404);
    HttpRequest inner = request;
    inner.path = std::string(path.substr(secret_end));
    return options.handler(inner);
}

bool LoopbackServer::State::send_answer(int fd, const HttpRequest& request, HttpResponse answer) const {
    PlannedAnswer plan = plan_answer(request, std::move(answer), allowed_origins);
    // Taken from the planned body, so a HEAD answer announces the length without sending the
    // bytes. False tells `serve` to close, since a half-sent answer leaves the connection unusable
    // for the next one.
    plan.headers.push_back({"Content-Length", std::to_string(plan.body->size())});
    if (!send_all(fd, response_head(plan.status, plan.headers))) return false;
    return plan.head_only || send_body(fd, *plan.body);
}

}  // namespace tarvelo::platform

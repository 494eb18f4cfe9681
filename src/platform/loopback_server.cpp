#include "platform/loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <list>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>

#include "platform/byte_ranges.hpp"
#include "platform/http_wire.hpp"

namespace tarvelo::platform {

namespace {

constexpr std::size_t kMaxConnections = 64;
constexpr std::size_t kMaxHead = 16 * 1024;
constexpr std::size_t kChunk = 256 * 1024;
constexpr int kIdleSeconds = 30;
// A reader that stops taking a body (a paused media element) gives up its connection after this.
constexpr int kStalledSendSeconds = 60;

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

void set_timeout(int fd, int option, int seconds) {
    timeval tv{seconds, 0};
    setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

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

// The body of an answer, read piece by piece so that a large file is never held in memory.
class Body {
public:
    explicit Body(const LoopbackAnswer& answer) : answer_(answer) {}
    std::uint64_t size() const { return answer_.file ? answer_.file_size : answer_.bytes.size(); }

    bool send(int fd, ByteRange range) const {
        if (!answer_.file) return send_all(fd, std::string_view(answer_.bytes).substr(range.first, range.length()));
        std::string chunk;
        for (std::uint64_t at = range.first; at <= range.last;) {
            const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, range.last - at + 1));
            chunk.resize(wanted);
            const ssize_t got = ::pread(answer_.file.get(), chunk.data(), wanted, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;  // the file shrank or broke under us: the length can no longer be kept
            if (!send_all(fd, std::string_view(chunk.data(), static_cast<std::size_t>(got)))) return false;
            at += static_cast<std::uint64_t>(got);
        }
        return true;
    }

private:
    const LoopbackAnswer& answer_;
};

std::string multipart_boundary() {
    static std::mutex mutex;
    static std::mt19937_64 generator{std::random_device{}()};
    std::lock_guard lock(mutex);
    char text[40];
    std::snprintf(text, sizeof text, "tarvelo-%016llx", static_cast<unsigned long long>(generator()));
    return text;
}

std::string content_range(ByteRange range, std::uint64_t size) {
    return "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" + std::to_string(size);
}

LoopbackAnswer plain(int status) {
    LoopbackAnswer answer;
    answer.status = status;
    answer.content_type = "text/plain; charset=utf-8";
    answer.bytes = std::string(reason_phrase(status));
    return answer;
}

}  // namespace

LoopbackAnswer LoopbackAnswer::from(HttpResponse response) {
    LoopbackAnswer answer;
    answer.status = response.status;
    answer.content_type = std::move(response.content_type);
    answer.headers = std::move(response.headers);
    answer.bytes = std::move(response.body);
    return answer;
}

struct LoopbackServer::State {
    LoopbackOptions options;
    UniqueFd listener;
    UniqueFd wake;
    std::uint16_t port = 0;
    std::string host;  // the only Host header accepted

    struct Connection {
        int fd;
        std::atomic<bool> done{false};
        std::thread thread;
    };
    std::mutex mutex;
    std::list<Connection> connections;
    std::atomic<bool> stopping{false};
    std::thread acceptor;

    void accept_loop();
    void reap_finished();
    void serve(int fd);
    LoopbackAnswer route(const HttpRequest& request) const;
    bool send_answer(int fd, const HttpRequest& request, LoopbackAnswer answer) const;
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
    if (::listen(s.listener.get(), 64) != 0) fail("listen");
    socklen_t length = sizeof address;
    if (::getsockname(s.listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) fail("getsockname");
    s.port = ntohs(address.sin_port);
    s.host = "127.0.0.1:" + std::to_string(s.port);
    s.wake.reset(::eventfd(0, EFD_CLOEXEC));
    if (!s.wake) fail("eventfd");
    s.acceptor = std::thread([&s] { s.accept_loop(); });
}

LoopbackServer::~LoopbackServer() {
    State& s = *state_;
    s.stopping = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(s.wake.get(), &one, sizeof one);
    s.acceptor.join();
    std::lock_guard lock(s.mutex);
    for (auto& connection : s.connections) ::shutdown(connection.fd, SHUT_RDWR);
    for (auto& connection : s.connections) connection.thread.join();
}

std::uint16_t LoopbackServer::port() const { return state_->port; }
std::string LoopbackServer::origin() const { return "http://" + state_->host; }
std::string LoopbackServer::base() const { return origin() + "/" + state_->options.secret; }

void LoopbackServer::State::reap_finished() {
    std::lock_guard lock(mutex);
    for (auto it = connections.begin(); it != connections.end();) {
        if (it->done) {
            it->thread.join();
            it = connections.erase(it);
        } else {
            ++it;
        }
    }
}

void LoopbackServer::State::accept_loop() {
    while (!stopping) {
        pollfd fds[2] = {{listener.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
        if (::poll(fds, 2, 1000) < 0 && errno != EINTR) return;
        reap_finished();
        if (stopping || !(fds[0].revents & POLLIN)) continue;
        const int fd = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex);
        if (connections.size() >= kMaxConnections) {
            ::close(fd);
            continue;
        }
        Connection& connection = connections.emplace_back();
        connection.fd = fd;
        connection.thread = std::thread([this, &connection] {
            serve(connection.fd);
            ::close(connection.fd);
            connection.done = true;
        });
    }
}

void LoopbackServer::State::serve(int fd) {
    set_timeout(fd, SO_RCVTIMEO, kIdleSeconds);
    set_timeout(fd, SO_SNDTIMEO, kStalledSendSeconds);
    std::string buffer;
    char chunk[4096];
    while (!stopping) {
        RequestHead head;
        HeadState state;
        while ((state = parse_request_head(buffer, head)) == HeadState::Incomplete) {
            if (buffer.size() > kMaxHead) {
                send_answer(fd, {}, plain(431));
                return;
            }
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return;
            buffer.append(chunk, static_cast<std::size_t>(got));
        }
        if (state == HeadState::Malformed) {
            send_answer(fd, {}, plain(400));
            return;
        }
        buffer.erase(0, head.length);
        // Neither GET nor HEAD carries a body; one that comes anyway would be read as the next request.
        const std::string* body_length = head.request.header("Content-Length");
        if (head.request.header("Transfer-Encoding") || (body_length && *body_length != "0")) {
            send_answer(fd, head.request, plain(400));
            return;
        }
        if (!send_answer(fd, head.request, route(head.request)) || !head.keep_alive) return;
    }
}

LoopbackAnswer LoopbackServer::State::route(const HttpRequest& request) const {
    const std::string* host_header = request.header("Host");
    if (!host_header || *host_header != host) return plain(403);
    if (request.method != "GET" && request.method != "HEAD") {
        LoopbackAnswer answer = plain(405);
        answer.headers.push_back({"Allow", "GET, HEAD"});
        return answer;
    }
    const std::string prefix = "/" + options.secret + "/";
    if (request.path.compare(0, prefix.size(), prefix) != 0) return plain(404);
    HttpRequest inner = request;
    inner.path = request.path.substr(prefix.size() - 1);
    return options.handler(inner);
}

bool LoopbackServer::State::send_answer(int fd, const HttpRequest& request, LoopbackAnswer answer) const {
    std::vector<HttpHeader> headers;
    if (!answer.content_type.empty()) headers.push_back({"Content-Type", answer.content_type});
    for (auto& header : answer.headers) headers.push_back(std::move(header));
    // An answer that states its own cross-origin rule keeps it: a second Access-Control-Allow-Origin
    // makes the browser refuse the answer altogether.
    const std::string* origin = request.header("Origin");
    if (origin && *origin == options.allowed_origin && !find_header(headers, "Access-Control-Allow-Origin")) {
        headers.push_back({"Access-Control-Allow-Origin", *origin});
        headers.push_back({"Access-Control-Expose-Headers", "Content-Range, Content-Length, Accept-Ranges"});
    }
    headers.push_back({"Vary", "Origin"});

    const Body body(answer);
    const std::uint64_t size = body.size();
    int status = answer.status;
    std::vector<ByteRange> parts;
    if (status == 200) {
        headers.push_back({"Accept-Ranges", "bytes"});
        const std::string* range_header = request.header("Range");
        const RangeRequest ranges = range_header ? parse_byte_ranges(*range_header, size) : RangeRequest{};
        if (ranges.kind == RangeRequest::Kind::Unsatisfiable) {
            status = 416;
            headers.push_back({"Content-Range", "bytes */" + std::to_string(size)});
            headers.push_back({"Content-Length", "0"});
            return send_all(fd, response_head(status, headers));
        }
        if (ranges.kind == RangeRequest::Kind::Parts) {
            status = 206;
            parts = ranges.ranges;
        }
    }
    if (parts.empty()) parts.push_back({0, size - 1});  // the whole body; `last` wraps for an empty one

    const bool head_only = request.method == "HEAD";
    if (status != 206 || parts.size() == 1) {
        const std::uint64_t length = status == 206 ? parts[0].length() : size;
        if (status == 206) headers.push_back({"Content-Range", content_range(parts[0], size)});
        headers.push_back({"Content-Length", std::to_string(length)});
        if (!send_all(fd, response_head(status, headers))) return false;
        return head_only || length == 0 || body.send(fd, parts[0]);
    }

    // Several ranges: one multipart answer whose parts each carry their own range.
    const std::string boundary = multipart_boundary();
    std::vector<std::string> part_heads;
    std::uint64_t length = 0;
    for (const ByteRange& part : parts) {
        std::string part_head = "\r\n--" + boundary + "\r\n";
        if (!answer.content_type.empty()) part_head += "Content-Type: " + answer.content_type + "\r\n";
        part_head += "Content-Range: " + content_range(part, size) + "\r\n\r\n";
        length += part_head.size() + part.length();
        part_heads.push_back(std::move(part_head));
    }
    const std::string closing = "\r\n--" + boundary + "--\r\n";
    length += closing.size();
    for (auto& header : headers) {
        if (header.name == "Content-Type") header.value = "multipart/byteranges; boundary=" + boundary;
    }
    if (answer.content_type.empty()) headers.push_back({"Content-Type", "multipart/byteranges; boundary=" + boundary});
    headers.push_back({"Content-Length", std::to_string(length)});
    if (!send_all(fd, response_head(status, headers))) return false;
    if (head_only) return true;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!send_all(fd, part_heads[i]) || !body.send(fd, parts[i])) return false;
    }
    return send_all(fd, closing);
}

}  // namespace tarvelo::platform

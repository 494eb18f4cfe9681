/*
 * Tests the loopback server apart from any real file handler: how much it reads from a body, which
 * request heads it refuses and how it shares out its connections. The fixture's handler answers
 * with one 200 MiB file, wrapped in a counter that shows how many bytes were taken from it.
 * Complete requests go through exchange(), while tests about slow or stalled clients hold raw
 * sockets open themselves. Several of those wait on the server's own time limits and can take
 * seconds.
 */
#include "platform/loopback_server.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "support/raw_http.hpp"
#include "support/temp_folder.hpp"

namespace tarvelo::platform {
namespace {

using namespace tarvelo::testing;

const std::string kSecret = "s3cr3t";
// 209715200 bytes, which divides evenly into sixteen steps of 13107200.
constexpr std::uint64_t kLargeFile = 200ull << 20;

// Counts what the server takes from the body it was given.
class CountingBody final : public BodySource {
public:
    explicit CountingBody(std::shared_ptr<const BodySource> inner) : inner_(std::move(inner)) {}
    std::uint64_t size() const override { return inner_->size(); }
    std::ptrdiff_t read_at(std::uint64_t offset, char* out, std::size_t length) const override {
        const std::ptrdiff_t got = inner_->read_at(offset, out, length);
        // End of file and errors come back as zero or less and must not reach the unsigned
        // counter, where a negative value would wrap to a huge one.
        if (got > 0) read += static_cast<std::uint64_t>(got);
        return got;
    }
    // Mutable because read_at is const, and atomic so that a test can read the count while the
    // server works on another thread.
    mutable std::atomic<std::uint64_t> read{0};

private:
    std::shared_ptr<const BodySource> inner_;
};

// The caller owns the descriptor it gets back. A failed connection is noted with EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value.
int connect_to(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
}

// Reads what the server sends until it closes, or gives up after `limit`.
std::string read_until_closed(int fd, std::chrono::seconds limit) {
    std::string out;
    const auto until = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < until) {
        // Waits at most 100 ms at a time so that the deadline is looked at again even when nothing
        // arrives.
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0) continue;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero is an orderly close and a negative value an error such as a reset; both end the
        // reading with what has come so far.
        if (got <= 0) return out;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    // The marker shows in a failed comparison that time ran out, as opposed to the server closing.
    return out + "<still open>";
}

class LoopbackServerTest : public ::testing::Test {
protected:
    LoopbackServerTest() {
        const auto path = folder_.path() / "large.bin";
        UniqueFd file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        // A sparse file: 200 MiB announced, nothing of it held in memory or on disk.
        EXPECT_EQ(::ftruncate(file.get(), static_cast<off_t>(kLargeFile)), 0);
        // The first and last bytes differ from the zeros between them, so a range answer taken
        // from the wrong offset shows.
        EXPECT_EQ(::pwrite(file.get(), "A", 1, 0), 1);
        EXPECT_EQ(::pwrite(file.get(), "Z", 1, static_cast<off_t>(kLargeFile - 1)), 1);
        // The body takes over the descriptor, and file is empty from here on.
        body_ = std::make_shared<CountingBody>(file_body(std::move(file), kLargeFile));
    }

    std::string request(const std::string& target, const std::string& extra = "") const {
        return "GET " + target + " HTTP/1.1\r\nHost: " + host() + "\r\n" + extra + "Connection: close\r\n\r\n";
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(server_.port()); }

    TempFolder folder_;
    std::shared_ptr<CountingBody> body_;
    // The handler looks up body_ when a request comes, which it must, since the constructor sets
    // body_ only after the server is built. It ignores the request, so a path below the secret
    // gets the large file whatever its name. Being declared last, the server is destroyed before
    // the body and the folder.
    LoopbackServer server_{{kSecret, {"tarvelo://localhost"}, [this](const HttpRequest&) {
                                HttpResponse response;
                                response.content_type = "application/octet-stream";
                                response.source = body_;
                                return response;
                            }}};
};

// Sixteen one-byte ranges of a 200 MiB file once took the program to 5 GB.
TEST_F(LoopbackServerTest, OneByteRangesReadOneByteEach) {
    for (std::uint64_t i = 0; i < 16; ++i) {
        // Steps through the file in sixteenths, with the last one moved to the very end: 15 *
        // 13107200 + 13107199 = 209715199, the final byte.
        const std::uint64_t at = i * (kLargeFile / 16) + (i == 15 ? kLargeFile / 16 - 1 : 0);
        std::string raw =
            exchange(server_.port(), request("/" + kSecret + "/large.bin",
                                             "Range: bytes=" + std::to_string(at) + "-" + std::to_string(at) + "\r\n"));
        const RawResponse answer = parse_response(raw);
        EXPECT_EQ(answer.status, 206) << at;
        EXPECT_EQ(answer.header("content-range"),
                  "bytes " + std::to_string(at) + "-" + std::to_string(at) + "/" + std::to_string(kLargeFile));
        EXPECT_EQ(answer.body.size(), 1u) << at;
        if (i == 0) {
            EXPECT_EQ(answer.body, "A");
        }
        if (i == 15) {
            EXPECT_EQ(answer.body, "Z");
        }
    }
    // Sixteen answers of one byte make sixteen bytes read. Reading ahead, or reading the whole
    // file and cutting it, would raise the count.
    EXPECT_EQ(body_->read.load(), 16u);
}

TEST_F(LoopbackServerTest, RefusesHeadsThatTwoReadersCouldReadTwoWays) {
    const std::string target = "GET /" + kSecret + "/large.bin HTTP/1.1\r\n";
    const std::string own = "Host: " + host() + "\r\n";
    // Each head is complete but could be split or understood in more than one way. The bytes after
    // some of them look like a further request, which a reader that disagreed about the body's
    // length would answer.
    const std::pair<const char*, std::string> cases[] = {
        {"second Host", target + own + "Host: attacker.example\r\n\r\n"},
        {"Host given first by another", target + "Host: attacker.example\r\n" + own + "\r\n"},
        {"two lengths", target + own + "Content-Length: 0\r\nContent-Length: 5\r\n\r\nGET /x"},
        {"a body", target + own + "Content-Length: 5\r\n\r\nGET /"},
        {"chunked", target + own + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n"},
        {"bare LF", "GET /" + kSecret + "/large.bin HTTP/1.1\n" + own + "\n"},
        {"NUL in a value", target + own + "X: a" + std::string(1, '\0') + "\r\n\r\n"},
        {"escape in a value", target + own + "X: \x1b[2J\r\n\r\n"},
    };
    for (const auto& [name, text] : cases) {
        std::string raw = exchange(server_.port(), text);
        const RawResponse answer = parse_response(raw);
        EXPECT_EQ(answer.status, 400) << name;
        EXPECT_EQ(answer.header("x-content-type-options"), "nosniff") << name;
        // parse_response removes the answer it reads, so anything left in raw would be a second
        // answer.
        EXPECT_EQ(raw, "") << name << ": nothing may follow the refusal";
    }
    // The refusals must come before the handler's body is touched.
    EXPECT_EQ(body_->read.load(), 0u);
}

TEST_F(LoopbackServerTest, EveryAnswerRefusesSniffing) {
    // Besides the right secret these try a different word, the secret with a letter added and its
    // first five letters, so neither a longer nor a shorter match may pass.
    const std::string targets[] = {"/" + kSecret + "/large.bin", "/wrong/large.bin", "/" + kSecret + "x/large.bin",
                                   "/" + kSecret.substr(0, 5) + "/large.bin"};
    const int statuses[] = {200, 404, 404, 404};
    for (std::size_t i = 0; i < std::size(targets); ++i) {
        // Dropping the three letters of "GET" leaves the rest of the request to follow "HEAD".
        // That way the 200 MiB body is not sent.
        std::string raw = exchange(server_.port(), "HEAD" + request(targets[i]).substr(3));
        const RawResponse answer = parse_response(raw);
        EXPECT_EQ(answer.status, statuses[i]) << targets[i];
        EXPECT_EQ(answer.header("x-content-type-options"), "nosniff") << targets[i];
    }
}

// Clients that hold every connection with a head they never finish once kept the pages out.
TEST_F(LoopbackServerTest, TricklingClientsGiveWayToANewOne) {
    std::vector<UniqueFd> tricklers;
    // Eighty is more than the 64 connections that fill the server in the next test. MSG_NOSIGNAL
    // matters because the server may already have cut one, and writing to it would otherwise end
    // the test program with SIGPIPE.
    for (int i = 0; i < 80; ++i) {
        tricklers.emplace_back(connect_to(server_.port()));
        ::send(tricklers.back().get(), "GET /", 5, MSG_NOSIGNAL);
    }
    const int fd = connect_to(server_.port());
    const std::string text = request("/" + kSecret + "/large.bin", "Range: bytes=0-0\r\n");
    ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    std::string raw = read_until_closed(fd, std::chrono::seconds(20));
    ::close(fd);
    EXPECT_EQ(parse_response(raw).body, "A");
}

// A connection busy sending a body (a paused video) is never cut for a newcomer; with every slot
// busy so, the newcomer is told to come back.
TEST_F(LoopbackServerTest, BusyConnectionsKeepTheirSlots) {
    // These clients never read on. The file is far larger than the socket buffers, so their
    // answers stay unfinished and keep the slots busy.
    std::vector<UniqueFd> readers;
    const std::string text = request("/" + kSecret + "/large.bin");
    for (int i = 0; i < 64; ++i) {
        readers.emplace_back(connect_to(server_.port()));
        ::send(readers.back().get(), text.data(), text.size(), MSG_NOSIGNAL);
    }
    // Every reader has its answer under way once its first bytes are here.
    for (auto& reader : readers) {
        // Polling waits for the first bytes without taking them, so they are still there for the
        // check at the end.
        pollfd wait{reader.get(), POLLIN, 0};
        ASSERT_EQ(::poll(&wait, 1, 20000), 1);
    }
    const int late = connect_to(server_.port());
    ::send(late, text.data(), text.size(), MSG_NOSIGNAL);
    std::string raw = read_until_closed(late, std::chrono::seconds(20));
    ::close(late);
    const RawResponse answer = parse_response(raw);
    EXPECT_EQ(answer.status, 503);
    EXPECT_EQ(answer.header("x-content-type-options"), "nosniff");
    for (auto& reader : readers) {
        // MSG_DONTWAIT makes a missing byte fail at once instead of hanging the test.
        char byte;
        EXPECT_EQ(::recv(reader.get(), &byte, 1, MSG_DONTWAIT), 1) << "a busy answer was cut";
    }
}

TEST_F(LoopbackServerTest, AHeadNotWholeInTimeEndsItsConnection) {
    UniqueFd slow(connect_to(server_.port()));
    const auto started = std::chrono::steady_clock::now();
    ::send(slow.get(), "GET /", 5, MSG_NOSIGNAL);
    std::string raw;
    // Adds a byte for each second of silence, so a limit counted from the last byte received would
    // never run out. The loop stops when the server answers or closes.
    for (int i = 0; i < 30 && raw.empty(); ++i) {
        pollfd wait{slow.get(), POLLIN, 0};
        if (::poll(&wait, 1, 1000) == 1) break;
        ::send(slow.get(), "a", 1, MSG_NOSIGNAL);  // topped up, which once kept it open for good
    }
    raw = read_until_closed(slow.get(), std::chrono::seconds(30));
    EXPECT_EQ(parse_response(raw).status, 408);
    // Measured from before the first byte was sent, so the limit covers the whole head. Reading is
    // allowed longer than this, which lets a late answer be reported as late.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

}  // namespace
}  // namespace tarvelo::platform

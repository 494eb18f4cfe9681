#include "platform/http_wire.hpp"

#include <gtest/gtest.h>

namespace tarvelo::platform {
namespace {

using namespace std::chrono_literals;

// Each of these was read by the old reader in a way some other reader of the same bytes would not.
TEST(RequestHead, AcceptsOnlyOneWayOfReadingTheBytes) {
    const std::string host = "Host: 127.0.0.1:8\r\n";
    struct Case {
        std::string head;
        HeadState state;
    } cases[] = {
        {"GET /a HTTP/1.1\r\n" + host + "\r\n", HeadState::Complete},
        {"GET /a HTTP/1.1\r\nhOsT: 127.0.0.1:8\r\nX: a\tb\r\n\r\n", HeadState::Complete},
        {"GET /a HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", HeadState::Complete},
        {"GET /a HTTP/1.1\r\n" + host, HeadState::Incomplete},
        {"GET /a HTTP/1.1\r\n" + host + "\r", HeadState::Incomplete},
        {"GET /a HTTP/1.1\r\n" + host + "Host: evil.example\r\n\r\n", HeadState::Malformed},
        {"GET /a HTTP/1.1\r\nX: 1\r\n\r\n", HeadState::Malformed},
        {"GET /a HTTP/1.1\r\n" + host + "Content-Length: 0\r\ncontent-length: 0\r\n\r\n", HeadState::Malformed},
        {"GET /a HTTP/1.1\n" + host + "\r\n", HeadState::Malformed},
        {"GET /a HTTP/1.1\r\n" + host + "X: a\nb\r\n\r\n", HeadState::Malformed},
        {"GET /a HTTP/1.1\r\n" + host + "X: a\rb\r\n\r\n", HeadState::Malformed},
        {"GET /a HTTP/1.1\r\n" + host + "X: a" + std::string(1, '\0') + "b\r\n\r\n", HeadState::Malformed},
        {"GET /a HTTP/1.1\r\n" + host + "X: a\x1b[2Jb\r\n\r\n", HeadState::Malformed},
        {"GET /a HTTP/1.1\r\n" + host + "X: a\x7f\r\n\r\n", HeadState::Malformed},
        {"GET /a HTTP/1.1\r\n" + host + "X: a\r\n folded\r\n\r\n", HeadState::Malformed},
        {"GET /a HTTP/1.1\r\n" + host + "X : a\r\n\r\n", HeadState::Malformed},
        {"GET /a\tb HTTP/1.1\r\n" + host + "\r\n", HeadState::Malformed},
        {"GET a HTTP/1.1\r\n" + host + "\r\n", HeadState::Malformed},
        {"GET /a HTTP/2.0\r\n" + host + "\r\n", HeadState::Malformed},
        // A bare LF is refused before the head is whole: the reader waits for nothing more.
        {"GET /a HTTP/1.1\n", HeadState::Malformed},
    };
    for (const auto& c : cases) {
        RequestHead head;
        EXPECT_EQ(parse_request_head(c.head, head), c.state) << c.head;
    }
}

TEST(RequestHead, KeepsTheConnectionOnlyWhereTheVersionSaysSo) {
    const std::pair<std::string, bool> cases[] = {
        {"GET /a HTTP/1.1\r\nHost: h\r\n\r\n", true},
        {"GET /a HTTP/1.1\r\nHost: h\r\nConnection: Close\r\n\r\n", false},
        {"GET /a HTTP/1.0\r\nHost: h\r\n\r\n", false},
        {"GET /a HTTP/1.0\r\nHost: h\r\nConnection: keep-alive\r\n\r\n", true},
    };
    for (const auto& [text, keep] : cases) {
        RequestHead head;
        ASSERT_EQ(parse_request_head(text, head), HeadState::Complete) << text;
        EXPECT_EQ(head.keep_alive, keep) << text;
    }
    RequestHead head;
    ASSERT_EQ(parse_request_head("GET /p/a%20b?x=1 HTTP/1.1\r\nHost: h\r\n\r\nnext", head), HeadState::Complete);
    EXPECT_EQ(head.request.path, "/p/a%20b");
    EXPECT_EQ(head.request.uri, "/p/a%20b?x=1");
    EXPECT_EQ(head.length, 38u);
}

// The deadline runs over the whole head from its first byte, whatever trickles in meanwhile.
TEST(RequestHeadReader, HoldsADeadlineOnTheWholeHead) {
    using Clock = RequestHeadReader::Clock;
    struct Arrival {
        std::chrono::milliseconds at;
        std::string bytes;
    };
    struct Case {
        const char* name;
        std::vector<Arrival> arrivals;
        std::chrono::milliseconds asked_at;
        HeadState state;
    } cases[] = {
        {"whole at once", {{0ms, "GET / HTTP/1.1\r\nHost: h\r\n\r\n"}}, 0ms, HeadState::Complete},
        {"in pieces in time", {{0ms, "GET / HTTP/1.1\r\n"}, {4900ms, "Host: h\r\n\r\n"}}, 4900ms, HeadState::Complete},
        {"trickling", {{0ms, "G"}, {2000ms, "E"}, {4000ms, "T"}, {5000ms, " "}}, 5000ms, HeadState::Expired},
        {"silent after a byte", {{0ms, "G"}}, 5000ms, HeadState::Expired},
        {"still in time", {{0ms, "G"}}, 4999ms, HeadState::Incomplete},
        {"idle, no byte yet", {}, 60000ms, HeadState::Incomplete},
        {"too large", {{0ms, "GET /" + std::string(300, 'a')}}, 0ms, HeadState::TooLarge},
        {"malformed first", {{0ms, "GET /\n"}}, 9000ms, HeadState::Malformed},
    };
    for (const auto& c : cases) {
        RequestHeadReader reader(5s, 256);
        const Clock::time_point start{};
        for (const auto& arrival : c.arrivals) reader.add(arrival.bytes, start + arrival.at);
        RequestHead head;
        EXPECT_EQ(reader.next(start + c.asked_at, head), c.state) << c.name;
    }
}

TEST(RequestHeadReader, APipelinedHeadStartsItsOwnDeadline) {
    using Clock = RequestHeadReader::Clock;
    RequestHeadReader reader(5s, 1024);
    const Clock::time_point start{};
    reader.add("GET /1 HTTP/1.1\r\nHost: h\r\n\r\nGET /2 HTTP/1.1\r\n", start);
    RequestHead head;
    ASSERT_EQ(reader.next(start + 4s, head), HeadState::Complete);
    EXPECT_EQ(head.request.path, "/1");
    EXPECT_EQ(reader.deadline(), start + 9s);
    reader.add("Host: h\r\n\r\n", start + 8s);
    ASSERT_EQ(reader.next(start + 8s, head), HeadState::Complete);
    EXPECT_EQ(head.request.path, "/2");
    EXPECT_EQ(reader.deadline(), std::nullopt);
}

}  // namespace
}  // namespace tarvelo::platform

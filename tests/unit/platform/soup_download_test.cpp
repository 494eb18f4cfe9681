#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "platform/gtk/soup_http_client.hpp"

namespace tarvelo::platform::gtk {
namespace {

// A loopback server for one request: it reads the request, sends `answer` (the headers and the
// start of a body, or nothing at all) and then holds the connection open without another byte
// until the test ends.
class StallingServer {
public:
    explicit StallingServer(std::string answer) : answer_(std::move(answer)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(::listen(listener_, 1), 0);
        EXPECT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port_ = ntohs(address.sin_port);
        if (::pipe(release_) != 0) release_[0] = release_[1] = -1;
        thread_ = std::thread([this] { serve(); });
    }
    StallingServer(const StallingServer&) = delete;
    StallingServer& operator=(const StallingServer&) = delete;
    ~StallingServer() {
        ::shutdown(listener_, SHUT_RDWR);
        (void)!::write(release_[1], "x", 1);
        thread_.join();
        for (int fd : {listener_, release_[0], release_[1]}) ::close(fd);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/games/g/download"; }

private:
    void serve() {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        ::send(client, answer_.data(), answer_.size(), MSG_NOSIGNAL);
        char released = 0;
        (void)!::read(release_[0], &released, 1);
        ::close(client);
    }

    std::string answer_;
    int listener_ = -1;
    int release_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::thread thread_;
};

struct StallCase {
    const char* name;
    std::string answer;
};

void PrintTo(const StallCase& c, std::ostream* out) { *out << c.name; }

class SoupDownloadStall : public ::testing::TestWithParam<StallCase> {};

// A server that stops sending ends the download by the floor rate long before its deadline: the
// download never waits on a silent server.
TEST_P(SoupDownloadStall, EndsTheDownloadAsTooSlow) {
    StallingServer server(GetParam().answer);
    SoupHttpClient client;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
    ASSERT_TRUE(file);

    DownloadRequest request;
    request.url = server.url();
    request.limit = 1 << 20;
    request.limits.deadline = std::chrono::seconds(60);
    request.limits.floor_window = std::chrono::milliseconds(300);
    std::optional<Expected<void, DownloadError>> outcome;
    client.download(request, ::fileno(file.get()), {},
                    [&](Expected<void, DownloadError> result) { outcome = std::move(result); });
    while (!outcome) g_main_context_iteration(nullptr, TRUE);

    ASSERT_FALSE(outcome->has_value());
    EXPECT_EQ(outcome->error().kind, DownloadError::Kind::too_slow);
    EXPECT_EQ(outcome->error().text, "сервер передаёт данные слишком медленно (меньше 16384 байт за 300 мс)");
}

INSTANTIATE_TEST_SUITE_P(
    Servers, SoupDownloadStall,
    ::testing::Values(
        StallCase{"HeadersAndPartOfTheBodyThenSilence",
                  "HTTP/1.1 200 OK\r\nContent-Type: application/x-tvpk\r\nContent-Length: 1000000\r\n\r\n" +
                      std::string(100, 'x')},
        StallCase{"NoAnswerAtAll", ""}),
    [](const ::testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvelo::platform::gtk

/*
 * Talks HTTP over a bare loopback socket, so a test controls the bytes of a request and sees the
 * raw answer. The exchange function returns what the server sent, which may be several responses
 * in a row. The parser takes one response off the front of that string, so repeated calls on the
 * same string walk through them.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tarvelo::testing {

struct RawResponse {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// Sends `request` exactly as written to 127.0.0.1:`port` and reads until the server closes.
inline std::string exchange(std::uint16_t port, std::string_view request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    std::string answer;
    // A failed connection gives an empty answer, not an error.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[65536];
        ssize_t got;
        while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return answer;
}

// Reads one response off the front of `raw`, leaving whatever follows it.
inline RawResponse parse_response(std::string& raw) {
    RawResponse response;
    const auto head_end = raw.find("\r\n\r\n");
    // Without a complete head the status stays 0 and the text is left untouched.
    if (head_end == std::string::npos) return response;
    std::string_view head(raw.data(), head_end);
    // In "HTTP/1.1 200 OK" the code starts at position 9.
    response.status = std::stoi(std::string(head.substr(9, 3)));
    for (auto at = head.find("\r\n"); at != std::string_view::npos;) {
        const auto next = head.find("\r\n", at + 2);
        const std::string_view line = head.substr(at + 2, next == std::string_view::npos ? next : next - at - 2);
        const auto colon = line.find(':');
        std::string name(line.substr(0, colon));
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Skips the colon and one space, so headers must come as "name: value"; a repeated name
        // keeps its last value.
        response.headers[name] = std::string(line.substr(colon + 2));
        at = next;
    }
    // Without a length the body is taken as empty, and bytes after the head stay for the next
    // call.
    const std::size_t length =
        response.headers.count("content-length") ? std::stoul(response.headers["content-length"]) : 0;
    response.body = raw.substr(head_end + 4, length);
    raw.erase(0, head_end + 4 + response.body.size());
    return response;
}

}  // namespace tarvelo::testing

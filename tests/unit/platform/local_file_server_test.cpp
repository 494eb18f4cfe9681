/*
 * Sends HTTP requests over loopback connections to a server that hands out local files, and checks
 * the status, headers and body that come back. The fixture makes a temporary data folder with one
 * clip in it and a small table of built-in assets, then starts the server on both. Files are asked
 * for below the secret, either by absolute path after "/file" or by asset name after "/media/".
 * Most tests go through get(), which builds a complete request; those that need a broken or
 * unusual head call exchange() with their own text.
 */
#include <gtest/gtest.h>

#include "lib/serving/local_files.hpp"
#include "support/raw_http.hpp"
#include "support/temp_folder.hpp"
#include "support/test_assets.hpp"

namespace tarvelo {
namespace {

using namespace testing;

const std::string kSecret = "s3cr3t";
// Twenty bytes, so a character's place is easy to work out: byte 10 is 'a' and bytes 17 to 19 are
// "hij". The totals of 20 in the range tests depend on this length.
const std::string kContent = "0123456789abcdefghij";

// The loopback file server as the program runs it, over a temporary data folder.
class LocalFileServer : public ::testing::Test {
protected:
    // The video's length is given as 12 because its text begins with NUL bytes, at which a plain
    // literal would end. The literal is split after \x18 since the 'f' that follows is a hex digit
    // and would be taken into the escape.
    LocalFileServer()
        : assets_{{"/media/vid-intro.mp4", std::string("\0\0\0\x18"
                                                       "ftypisom",
                                                       12)},
                  {"/index.html", "<p>"}},
          server_({kSecret,
                   {"tarvelo://localhost"},
                   local_file_handler([this] { return Expected<std::filesystem::path, std::string>(data_); },
                                      assets_.table)}) {
        // The space and the Cyrillic letters make requests for the clip depend on percent-decoding
        // as well.
        file_ = folder_.write("data/media/clip одна.mp4", kContent);
    }

    // Lines in extra_headers must each end in CRLF, because the Connection line is joined straight
    // on. That line asks the server to close after this one answer.
    RawResponse get(std::string_view target, const std::string& extra_headers = "", const std::string& method = "GET") {
        std::string raw = exchange(server_.port(), method + " " + std::string(target) + " HTTP/1.1\r\nHost: " + host() +
                                                       "\r\n" + extra_headers + "Connection: close\r\n\r\n");
        return parse_response(raw);
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(server_.port()); }
    // The path brings its own leading slash, so none is added after "/file".
    std::string file_address(std::string_view absolute_path) const {
        return "/" + kSecret + "/file" + std::string(absolute_path);
    }
    std::string clip() const { return file_address(encode(file_.string())); }
    // Works byte by byte, so a space becomes %20 and a two-byte Cyrillic letter becomes two
    // escapes. Slashes stay as they are to keep the path's parts apart. The unsigned type matters:
    // isalnum is undefined for negative values, and a negative char would print as more than two
    // hex digits.
    static std::string encode(std::string_view path) {
        std::string out;
        for (unsigned char c : path) {
            if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
                out += static_cast<char>(c);
            } else {
                // Room for the percent sign, two digits and the closing NUL.
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", c);
                out += hex;
            }
        }
        return out;
    }

    // The order of these members counts. data_ is built from folder_, and server_ comes last so
    // that it is destroyed first, while the folder path and assets its handler uses still exist.
    TempFolder folder_;
    std::filesystem::path data_ = folder_.path() / "data";
    std::filesystem::path file_;
    TestAssets assets_;
    platform::LoopbackServer server_;
};

TEST_F(LocalFileServer, ServesAFileOfTheDataFolderWholeAndInRanges) {
    auto whole = get(clip());
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, kContent);
    EXPECT_EQ(whole.header("content-type"), "video/mp4");
    EXPECT_EQ(whole.header("accept-ranges"), "bytes");

    auto part = get(clip(), "Range: bytes=2-5\r\n");
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, "2345");
    EXPECT_EQ(part.header("content-range"), "bytes 2-5/20");

    // A range without a start counts from the end: the last 3 of 20 bytes are 17 to 19.
    auto tail = get(clip(), "Range: bytes=-3\r\n");
    EXPECT_EQ(tail.body, "hij");
    EXPECT_EQ(tail.header("content-range"), "bytes 17-19/20");

    // The last byte is number 19, so a range starting at 20 holds nothing, and the refusal gives
    // only the total.
    auto beyond = get(clip(), "Range: bytes=20-\r\n");
    EXPECT_EQ(beyond.status, 416);
    EXPECT_EQ(beyond.header("content-range"), "bytes */20");

    // HEAD announces the length that the same ranged GET would send, 10 bytes for 0 to 9, but
    // carries no body.
    auto head = get(clip(), "Range: bytes=0-9\r\n", "HEAD");
    EXPECT_EQ(head.status, 206);
    EXPECT_EQ(head.header("content-length"), "10");
    EXPECT_EQ(head.body, "");
}

TEST_F(LocalFileServer, SeveralRangesComeAsOneMultipartAnswer) {
    auto answer = get(clip(), "Range: bytes=0-1, 10-12\r\n");
    EXPECT_EQ(answer.status, 206);
    const std::string type = answer.header("content-type");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. It has to hold before the boundary is cut out after the '='.
    ASSERT_EQ(type.rfind("multipart/byteranges; boundary=", 0), 0u) << type;
    const std::string boundary = type.substr(type.find('=') + 1);
    EXPECT_EQ(answer.body, "\r\n--" + boundary +
                               "\r\nContent-Type: video/mp4\r\nContent-Range: bytes 0-1/20\r\n\r\n01" + "\r\n--" +
                               boundary + "\r\nContent-Type: video/mp4\r\nContent-Range: bytes 10-12/20\r\n\r\nabc" +
                               "\r\n--" + boundary + "--\r\n");
    // The length covers the part headers and boundary lines too, not just the five bytes of file
    // content.
    EXPECT_EQ(answer.header("content-length"), std::to_string(answer.body.size()));
}

TEST_F(LocalFileServer, AnswersAcrossOriginsOnlyToTheAppsPages) {
    EXPECT_EQ(get(clip(), "Origin: tarvelo://localhost\r\n").header("access-control-allow-origin"),
              "tarvelo://localhost");
    EXPECT_EQ(get(clip(), "Origin: https://example.com\r\n").header("access-control-allow-origin"), "");
    EXPECT_EQ(get(clip()).header("access-control-allow-origin"), "");
}

TEST_F(LocalFileServer, RefusesEverythingOutsideItsScope) {
    std::filesystem::create_symlink("/etc/hostname", data_ / "media" / "outside-link");
    // This link resolves to a folder inside the data folder, unlike the one before it, and is used
    // for the allowed case at the end.
    std::filesystem::create_symlink(data_ / "media", data_ / "inside-link");
    folder_.write("elsewhere/secret.txt", "secret");
    std::filesystem::create_symlink(folder_.path() / "elsewhere", data_ / "folder-link");
    // The browser panels' sites' cookies lie inside the data folder but are no page's to read.
    const auto cookies = folder_.write("data/browser/cookies.sqlite", "session=1");
    std::filesystem::create_symlink(cookies, data_ / "media" / "cookie-link");
    // Shares its first letters with the closed "browser" folder but must stay readable, so the
    // check has to compare whole path parts and not a text prefix.
    folder_.write("data/browser-covers/a.png", "png");
    const std::string data = encode(data_.string());
    // Paths that resolve out of scope expect 403, even the "-other" neighbour that does not exist,
    // so scope is settled ahead of existence. Inside the scope, a missing file or a folder is 404
    // and a malformed or NUL escape is 400. A wrong secret or an unknown route is 404 as well.
    struct Case {
        std::string target;
        int status;
    } cases[] = {
        {file_address(data + "/media/../../elsewhere/secret.txt"), 403},
        {file_address(data + "/media/%2E%2E/%2e%2e/elsewhere/secret.txt"), 403},
        {file_address(encode((folder_.path() / "elsewhere" / "secret.txt").string())), 403},
        {file_address("/etc/hostname"), 403},
        {file_address(data + "/media/outside-link"), 403},
        {file_address(data + "/folder-link/secret.txt"), 403},
        {file_address(data + "-other/media/x.mp4"), 403},
        {file_address(data + "/browser/cookies.sqlite"), 403},
        {file_address(data + "/media/../browser/cookies.sqlite"), 403},
        {file_address(data + "/./browser//cookies.sqlite"), 403},
        {file_address(data + "/media/cookie-link"), 403},
        {file_address(data + "/browser-covers/a.png"), 200},
        {file_address(data), 403},
        {file_address(data + "/media/missing.mp4"), 404},
        {file_address(data + "/media"), 404},
        {file_address(data + "/media/bad%zzescape"), 400},
        {file_address(data + "/media/nul%00.mp4"), 400},
        {"/" + kSecret + "/file" + "relative/x", 404},
        {encode(file_.string()), 404},
        {"/wrong" + clip().substr(kSecret.size() + 1), 404},
        {"/" + kSecret, 404},
        {"/" + kSecret + "/other/x", 404},
    };
    for (const auto& c : cases) EXPECT_EQ(get(c.target).status, c.status) << c.target;
    // Only the file name is encoded here, since data already is; encoding it again would turn its
    // percent signs into %25.
    EXPECT_EQ(get(file_address(data + "/inside-link/" + encode(file_.filename().string()))).status, 200)
        << "a link that stays inside the folder is fine";
}

TEST_F(LocalFileServer, AnswersOnlyItsOwnHostAndOnlyReads) {
    // Leaves the head unfinished, so that each request below can add a Host line of its own, or
    // none, before the blank line.
    const std::string request_tail = " HTTP/1.1\r\nConnection: close\r\n";
    std::string foreign = exchange(server_.port(), "GET " + clip() + request_tail + "Host: attacker.example\r\n\r\n");
    EXPECT_EQ(parse_response(foreign).status, 403);
    std::string missing = exchange(server_.port(), "GET " + clip() + request_tail + "\r\n");
    EXPECT_EQ(parse_response(missing).status, 400);
    EXPECT_EQ(get(clip(), "", "POST").status, 405);
    EXPECT_EQ(get(clip(), "", "PUT").status, 405);
    std::string garbage = exchange(server_.port(), "NOT HTTP\r\n\r\n");
    EXPECT_EQ(parse_response(garbage).status, 400);
}

// The refused path is the client's text: it must not reach the error stream as control bytes.
TEST_F(LocalFileServer, LogsARefusedPathWithItsControlBytesEscaped) {
    ::testing::internal::CaptureStderr();
    // The escapes decode to ESC, CR, LF and a space. The log must show control bytes as \x1b and
    // the like, and the client's own backslash as \x5c, so that typed text cannot pass for an
    // escape.
    EXPECT_EQ(get(file_address("/etc/%1B[2J%0D%0ATarvelo:%20forged\\line")).status, 403);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("/etc/\\x1b[2J\\x0d\\x0aTarvelo: forged\\x5cline\n"), std::string::npos) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
    // The one newline is the end of the log line itself; a second would mean that the path had
    // started a line of its own.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

TEST_F(LocalFileServer, KeepsAConnectionForSeveralRequests) {
    // Without a Connection header HTTP/1.1 keeps the connection open, so only the last request
    // ends it. All three are sent together and must be answered in order.
    const std::string one = "GET " + clip() + " HTTP/1.1\r\nHost: " + host() + "\r\nRange: bytes=0-0\r\n\r\n";
    const std::string last = "GET " + clip() + " HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n";
    std::string raw = exchange(server_.port(), one + one + last);
    // parse_response takes the answer it reads off the front of raw, so the repeated calls step
    // through the three answers.
    EXPECT_EQ(parse_response(raw).body, "0");
    EXPECT_EQ(parse_response(raw).body, "0");
    EXPECT_EQ(parse_response(raw).body, kContent);
}

TEST_F(LocalFileServer, ServesTheBuiltInDemoMediaReadOnly) {
    // Starts after the four leading bytes, so the body is the eight letters that follow them.
    auto video = get("/" + kSecret + "/media/vid-intro.mp4", "Range: bytes=4-11\r\n");
    EXPECT_EQ(video.status, 206);
    EXPECT_EQ(video.body, "ftypisom");
    EXPECT_EQ(video.header("content-type"), "video/mp4");
    // index.html is in the asset table, but not below /media/, so neither its bare name nor a
    // decoded ".." may reach it.
    for (std::string name : {"index.html", "missing.mp3", "..%2Findex.html", ""}) {
        EXPECT_EQ(get("/" + kSecret + "/media/" + name).status, 404) << name;
    }
}

}  // namespace
}  // namespace tarvelo

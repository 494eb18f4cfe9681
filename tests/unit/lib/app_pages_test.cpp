/*
 * Asks the page server for paths and checks which asset answers, with which headers and which
 * body. A request loses its query and fragment, is looked up under several keys and falls back to
 * the index page, which then receives a style nonce in both its policy header and its markup. The
 * nonce source and the log are passed in as functions, so the tests can fix or count them. Content
 * types and decompression are also tested directly, without a server.
 */
#include "lib/serving/app_pages.hpp"

#include <gtest/gtest.h>

#include "support/test_assets.hpp"

namespace tarvelo {
namespace {

using testing::compress;
using testing::TestAssets;

// The placeholder in the style tag is what the server replaces with the nonce of the current
// answer.
const std::string kIndex = "<html><style nonce=\"__TARVELO_STYLE_NONCE__\"></style><p>index</p></html>";

TestAssets assets() {
    // The clip's bytes are split into two literals because 'f' is a hex digit and would otherwise
    // be drawn into the escape "\x18". The length 12 is 4 + 8 and keeps the leading zero bytes.
    return TestAssets{
        {"/index.html", kIndex},
        {"/about.html", "<p>about</p>"},
        {"/docs/index.html", "<p>docs</p>"},
        {"/assets/app-1.js", "console.log(1)"},
        {"/media/clip.mp4", std::string("\0\0\0\x18"
                                        "ftypisom",
                                        12)},
    };
}

TEST(AppPages, ResolvesKeysInLookupOrder) {
    auto a = assets();
    struct Case {
        const char* request;
        const char* key;
        std::vector<std::string> missed;  // what the miss is reported with
    };
    // "/about" is found by adding ".html" and "/docs" by adding "/index.html"; neither counts as a
    // miss. Only the final fallback reports one, with the path stripped of its leading slash and
    // its query: "/no/such/page?x=1" is reported as "no/such/page".
    const Case cases[] = {
        {"", "/index.html", {}},
        {"/", "/index.html", {}},
        {"/index.html?stage=1", "/index.html", {}},
        {"/index.html#stage", "/index.html", {}},
        {"/about", "/about.html", {}},
        {"/docs", "/docs/index.html", {}},
        {"/assets/app-1.js", "/assets/app-1.js", {}},
        {"/assets/missing.js", "/index.html", {"assets/missing.js"}},
        {"/no/such/page?x=1", "/index.html", {"no/such/page"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> missed;
        EXPECT_EQ(resolve_asset_key(a.table, c.request, [&](std::string_view path) { missed.emplace_back(path); }),
                  c.key)
            << c.request;
        EXPECT_EQ(missed, c.missed) << c.request;
    }
    // A miss is answered with status 200 and the index page, so the log line is where a missing
    // script shows up. The other tests leave the log function out.
    std::vector<std::string> log;
    AppPageServer server{a.table, "default-src 'self'", [] { return std::string("n"); },
                         [&](std::string_view line) { log.emplace_back(line); }};
    EXPECT_EQ(server.serve("/gone.js").status, 200);
    EXPECT_EQ(log, (std::vector<std::string>{"no asset «gone.js», serving /index.html"}));
}

TEST(AppPages, ServesTheSameBytesWhateverTheQuery) {
    auto a = assets();
    // The nonce is constant here because it becomes part of the body; with a fresh one for each
    // answer the bodies could not be compared for equality.
    AppPageServer server{a.table, "default-src 'self'", [] { return std::string("N1"); }};
    auto plain = server.serve("/index.html");
    auto stage = server.serve("/index.html?stage=1");
    EXPECT_EQ(plain.body, stage.body);
    EXPECT_EQ(plain.status, 200);
    EXPECT_EQ(server.serve("/unknown").body, plain.body);
}

TEST(AppPages, PagesCarryTheExtendedPolicyAndTheirStyleNonce) {
    auto a = assets();
    // Counts the calls, which makes it visible how many nonces one answer consumes.
    int nonces = 0;
    AppPageServer server{a.table, "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self'",
                         [&] { return "nonce" + std::to_string(++nonces); }};
    auto first = server.serve("/");
    auto second = server.serve("/");
    ASSERT_NE(platform::find_header(first.headers, "Content-Security-Policy"), nullptr);
    // The nonce joins the existing style-src after its other sources, while script-src, absent
    // from the given policy, is appended at the end with the hashes. The directives that were
    // already there keep their places.
    EXPECT_EQ(*platform::find_header(first.headers, "Content-Security-Policy"),
              "default-src 'self'; style-src 'self' 'unsafe-inline' 'nonce-nonce1'; img-src 'self'; "
              "script-src 'self' 'sha256-AAA=' 'sha256-BBB=' 'sha256-PAGE='");
    EXPECT_NE(first.body.find("nonce=\"nonce1\""), std::string::npos);
    EXPECT_EQ(first.body.find("__TARVELO_STYLE_NONCE__"), std::string::npos);
    // The second page gets "nonce2", so one page takes exactly one nonce and uses it for header
    // and body alike. Two different values would leave the inline style without a match in the
    // policy.
    EXPECT_NE(second.body.find("nonce=\"nonce2\""), std::string::npos);
    EXPECT_EQ(first.content_type, "text/html");
}

TEST(AppPages, EveryAnswerCarriesThePolicyAndNosniff) {
    auto a = assets();
    AppPageServer server{a.table, "default-src 'self'", [] { return std::string("n"); }};
    struct Case {
        const char* path;
        int status;
        const char* type;
    };
    // A script and a video carry the policy too, not just pages. Browsers do not run a script
    // whose type is not a JavaScript one once "nosniff" is set, so the type and that header have
    // to agree.
    const Case cases[] = {
        {"/", 200, "text/html"},
        {"/assets/app-1.js", 200, "text/javascript"},
        {"/media/clip.mp4", 200, "video/mp4"},
    };
    for (const auto& c : cases) {
        auto answer = server.serve(c.path);
        EXPECT_EQ(answer.status, c.status) << c.path;
        EXPECT_EQ(answer.content_type, c.type) << c.path;
        const std::string* policy = platform::find_header(answer.headers, "Content-Security-Policy");
        ASSERT_NE(policy, nullptr) << c.path;
        // Compares the beginning only; the complete list of hashes is checked in the test above.
        EXPECT_TRUE(policy->starts_with("default-src 'self'; script-src 'self' 'sha256-AAA='")) << *policy;
        const std::string* sniff = platform::find_header(answer.headers, "X-Content-Type-Options");
        ASSERT_NE(sniff, nullptr) << c.path;
        EXPECT_EQ(*sniff, "nosniff");
    }
    EXPECT_EQ(server.serve("/assets/app-1.js").body, "console.log(1)");
}

TEST(AppPages, ContentTypesByExtensionOrByBytes) {
    struct Case {
        const char* key;
        std::string bytes;
        const char* type;
    };
    // An empty stylesheet still gets its type from the extension. The two mp3 files start
    // differently, one with an ID3 tag and one with a bare frame, and must come out alike. An
    // unknown extension with unknown bytes ends as application/octet-stream.
    const Case cases[] = {
        {"/a.css", "", "text/css"},
        {"/a.svg", "<svg", "image/svg+xml"},
        {"/media/x.mp3", "ID3\x04", "audio/mpeg"},
        {"/media/y.mp3", "\xFF\xFB\x90", "audio/mpeg"},
        {"/assets/f.ttf", std::string("\0\1\0\0", 4), "font/ttf"},
        {"/x.bin", "zz", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(asset_content_type(c.key, c.bytes), c.type) << c.key;
}

TEST(AppPages, CorruptStreamsAreNotServedAsContent) {
    // A failed decompression gives no value at all, not the part decoded so far. The round trip
    // below shows that valid data does come back.
    EXPECT_EQ(brotli_decompress("definitely not brotli"), std::nullopt);
    EXPECT_EQ(brotli_decompress(compress("hello")), "hello");
}

}  // namespace
}  // namespace tarvelo

#include "platform/bridge_script.hpp"

#include <gtest/gtest.h>

namespace tarvelo::platform {
namespace {

using namespace std::string_literals;

// WebKit hands a reply's text on as a C string and drops text that is no UTF-8: what the page must
// get whole travels escaped.
TEST(ReplyEnvelope, CarriesEveryTextAsValidUtf8WithoutNul) {
    struct Case {
        bool ok;
        std::string text;
        std::string envelope;
    };
    const Case cases[] = {
        {true, R"({"game_id":"quiz"})", R"({"ok":true,"value":"{\"game_id\":\"quiz\"}"})"},
        {true, "", R"({"ok":true,"value":""})"},
        {false, "Файл «a\0b» не найден"s, "{\"ok\":false,\"error\":\"Файл «a\\u0000b» не найден\"}"},
        {false, "bad \xff\xfe end", "{\"ok\":false,\"error\":\"bad \xEF\xBF\xBD\xEF\xBF\xBD end\"}"},
        {false, "line\nback\\slash", R"({"ok":false,"error":"line\nback\\slash"})"},
    };
    for (const Case& c : cases) {
        const std::string envelope = reply_envelope(c.ok, c.text);
        EXPECT_EQ(envelope, c.envelope) << c.text;
        EXPECT_EQ(envelope.find('\0'), std::string::npos) << c.text;
    }
}

}  // namespace
}  // namespace tarvelo::platform

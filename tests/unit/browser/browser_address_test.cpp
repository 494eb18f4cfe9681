/*
 * Checks how typed text becomes a browser address, first against a fixed table of results and
 * error texts, then against Node's URL parser over a corpus of addresses. The second test needs
 * node on the path and the source tree in place when it runs.
 */
#include "browser/browser_address.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "base/json.hpp"

namespace tarvelo::browser {
namespace {

// Folds both results into one string, so that a table row can expect either an address or an
// error.
std::string outcome(std::string_view text) {
    auto address = normalize_browser_url(text);
    return address ? address->href : "error: " + address.error();
}

TEST(BrowserAddress, NormalisesOrRefusesWithTheOperatorsTexts) {
    const struct {
        std::string_view input;
        std::string_view expected;
    } cases[] = {
        {"", "error: Пустой адрес"},
        {" \t\r\n ", "error: Пустой адрес"},
        {"\u00a0\u3000", "error: Пустой адрес"},
        {"  localhost:3000 \n", "https://localhost:3000/"},
        {"\u2003localhost\u0085", "https://localhost/"},
        {"localhost", "https://localhost/"},
        {"192.168.0.10/status", "https://192.168.0.10/status"},
        {"HTTPS://LOCALHOST:443/Page", "https://localhost/Page"},
        {"http://example.com:80/a b", "http://example.com/a%20b"},
        {"пример.рф", "https://xn--e1afmkfd.xn--p1ai/"},
        {"about:blank", "error: Некорректный адрес: invalid port number"},
        {"data:text/html,hello", "error: Некорректный адрес: invalid port number"},
        {"ftp://localhost/", "error: Схема «ftp» не поддерживается браузером"},
        {"FTP://localhost", "error: Схема «ftp» не поддерживается браузером"},
        {"file:///C:/page.html", "error: Схема «file» не поддерживается браузером"},
        {"file:///etc/passwd", "error: Схема «file» не поддерживается браузером"},
        {"tvpk://localhost/x", "error: Схема «tvpk» не поддерживается браузером"},
        {"https://", "error: Некорректный адрес: empty host"},
        {"https://:8080/", "error: Некорректный адрес: empty host"},
        {"http://user@/", "error: Некорректный адрес: empty host"},
        {"localhost:99999", "error: Некорректный адрес: invalid port number"},
        {"256.0.0.1", "error: Некорректный адрес: invalid IPv4 address"},
        {"http://[1::2::3]/", "error: Некорректный адрес: invalid IPv6 address"},
        {"http://xn--a.com/", "error: Некорректный адрес: invalid international domain name"},
        {"localhost/login?back=http://localhost/", "error: Некорректный адрес: relative URL without a base"},
        {"://localhost", "error: Некорректный адрес: relative URL without a base"},
        {"http:/localhost", "https://http/localhost"},
        {"hello", "https://hello/"},
        {"my page", "error: Некорректный адрес: invalid domain character"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(c.input), c.expected) << c.input;
}

// Node's own URL parser gives the reference: for each address of the corpus, the same address
// passes or fails, with the same serialisation or the same refused scheme.
TEST(BrowserAddress, AgreesWithNodesUrlParserOverTheCorpus) {
    const std::string folder = TARVELO_SOURCE_DIR "/tests/unit/browser/";
    const std::string command = "node " + folder + "url_reference.mjs " + folder + "address_corpus.txt";
    // The deleter closes the pipe on every way out, a failed assertion included.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe) << command;
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) output.append(buffer, n);

    std::ifstream corpus(folder + "address_corpus.txt");
    std::istringstream answers(output);
    std::string line, answer_line;
    int compared = 0;
    while (std::getline(corpus, line)) {
        // Answers are paired with corpus lines by position, so the script must give one line for
        // each non-empty line and none for the empty ones.
        if (line.empty()) continue;
        ASSERT_TRUE(std::getline(answers, answer_line)) << "node gave fewer answers than the corpus has lines";
        // Each corpus line is a JSON string, which lets it hold line breaks and other control
        // characters.
        const std::string input = Json::parse(line).get<std::string>();
        const Json node = Json::parse(answer_line);
        const auto ours = normalize_browser_url(input);
        if (node.contains("href")) {
            // The prefix keeps an error text from ever equalling an address.
            EXPECT_EQ(ours ? ours->href : "error: " + ours.error(), node["href"].get<std::string>()) << line;
        } else if (node.contains("scheme")) {
            EXPECT_EQ(ours ? ours->href : ours.error(),
                      "Схема «" + node["scheme"].get<std::string>() + "» не поддерживается браузером")
                << line;
        } else if (node.contains("empty")) {
            EXPECT_EQ(ours ? ours->href : ours.error(), "Пустой адрес") << line;
        } else {
            // Only the start is compared, so the reason given after it may be anything. An address
            // we accepted fails here, as it lacks this start.
            EXPECT_EQ((ours ? ours->href : ours.error()).rfind("Некорректный адрес: ", 0), 0u) << line;
        }
        ++compared;
    }
    // If the corpus cannot be opened, the loop never runs and nothing fails; this count catches
    // that.
    EXPECT_GT(compared, 100);
}

}  // namespace
}  // namespace tarvelo::browser

/*
 * Checks the reading and verifying of minisign keys and signatures against files made by the
 * minisign tool. The suite shares two key pairs, while each test gets its own folder and file to
 * sign. Most tests sign that file, alter the signature text or the file, then parse and verify
 * through the fixture's helper and compare the exact error. The last test also puts a table of
 * signatures to the tool itself and requires the same verdict and the same trusted comment from
 * both.
 */
#include "update/minisign.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <functional>

#include "base/base64.hpp"
#include "support/update_fixtures.hpp"

namespace tarvelo::update {
namespace {

using namespace tarvelo::testing;

// Keys and signatures come from Debian's own minisign tool, so the format read is the real one.
class Minisign : public ::testing::Test {
protected:
    // Making a pair starts a process, so it is done once for the suite. The pair "theirs" is valid
    // but signs nothing here, which lets it serve as the wrong key.
    static void SetUpTestSuite() {
        keys = new MinisignKeys;
        keys->make("ours");
        keys->make("theirs");
    }
    // This also removes the temporary folder with the keys, which the object owns.
    static void TearDownTestSuite() { delete keys; }

    static std::string sign(const std::filesystem::path& file, const std::string& key, bool legacy) {
        return keys->sign(file, key, legacy, "release 0.9.0");
    }

    static MinisignKey key(const std::string& name) {
        auto key = read_minisign_key(keys->public_text(name));
        EXPECT_TRUE(key) << key.error();
        return *key;
    }

    // A text that cannot be parsed and a signature that does not hold come back through the same
    // error type. The default legacy limit is 1048576 bytes, well above the 100004 bytes of the
    // test file, so it matters only where a test lowers it.
    Expected<void, std::string> verify(const std::string& signature_text, const std::string& key_name,
                                       std::uint64_t legacy_limit = 1 << 20) {
        auto signature = read_minisign_signature(signature_text);
        if (!signature) return unexpected(signature.error());
        return verify_minisign_file(file, *signature, key(key_name), legacy_limit);
    }

    static MinisignKeys* keys;
    TempFolder temp;
    // Written through temp, so it must be declared after it: members are built in the order of
    // their declaration.
    std::filesystem::path file = temp.write("tarvelo-0.9.0.tar.gz", std::string(100000, 'x') + "tail");
};
MinisignKeys* Minisign::keys = nullptr;

TEST_F(Minisign, BothFormsVerifyWithTheirKey) {
    for (bool legacy : {false, true}) {
        const auto signature = sign(file, "ours", legacy);
        auto read = read_minisign_signature(signature);
        ASSERT_TRUE(read) << read.error();
        // The tool signs a hash of the file unless it is asked for the legacy form.
        EXPECT_EQ(read->prehashed, !legacy);
        EXPECT_EQ(read->trusted_comment, "release 0.9.0");
        auto verified = verify(signature, "ours");
        EXPECT_TRUE(verified) << verified.error();
    }
}

TEST_F(Minisign, RefusesWhatWasNotSignedByTheKey) {
    for (bool legacy : {false, true}) {
        const auto signature = sign(file, "ours", legacy);
        auto other_key = verify(signature, "theirs");
        ASSERT_FALSE(other_key);
        EXPECT_EQ(other_key.error(), "Обновление подписано другим ключом");

        // One letter differs and the length stays the same, so only the content can give the
        // change away.
        write_file(file, std::string(100000, 'x') + "tall");
        auto tampered = verify(signature, "ours");
        ASSERT_FALSE(tampered);
        EXPECT_EQ(tampered.error(), "Подпись обновления не совпадает с файлом");
        // Puts the signed content back for the next round. Otherwise that round would sign the
        // changed text, the write above would change nothing, and the signature would rightly
        // verify.
        write_file(file, std::string(100000, 'x') + "tail");
    }
}

TEST_F(Minisign, RefusesAnEditedTrustedComment) {
    std::string signature = sign(file, "ours", false);
    // The file and its own signature still match here; what fails is the global signature, which
    // covers the first signature and the trusted comment. 13 is the length of the replaced text.
    signature.replace(signature.find("release 0.9.0"), 13, "release 9.9.9");
    auto verified = verify(signature, "ours");
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error(), "Доверенный комментарий подписи обновления изменён");
}

TEST_F(Minisign, TheLegacyFormIsBoundedBecauseItReadsTheWholeFile) {
    // The limit of 1000 is far below the file's 100004 bytes. The prehashed form passes with the
    // same limit below, so the bound must apply to the legacy form alone.
    auto verified = verify(sign(file, "ours", true), "ours", 1000);
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error(), "Подпись обновления старого вида для такого большого файла не принимается");
    EXPECT_TRUE(verify(sign(file, "ours", false), "ours", 1000));
}

TEST_F(Minisign, MalformedSignatureTextsAreRefused) {
    const std::string good = sign(file, "ours", false);
    // Keeps the first lines, as many as the argument says, with their line breaks: 3 gives the
    // text without its global signature.
    const auto lines_of = [&](int drop) {
        const std::string& text = good;
        std::size_t at = 0;
        for (int i = 0; i < drop; ++i) at = text.find('\n', at) + 1;
        return text.substr(0, at);
    };
    std::string wrong_algorithm = good;
    // The record is the second line. Its first byte belongs to the algorithm tag, so changing it
    // and encoding again gives a line of the same length that still decodes but names an unknown
    // algorithm.
    const auto record_at = good.find('\n') + 1;
    auto record = base64_decode(good.substr(record_at, good.find('\n', record_at) - record_at));
    ASSERT_TRUE(record);
    std::string changed = *record;
    changed[0] = 'X';
    wrong_algorithm.replace(record_at, good.find('\n', record_at) - record_at, base64_encode(changed));

    // The texts break different rules, among them a missing global signature, a record that is not
    // base64, 10000 characters without a line break and a missing first line. All must end in the
    // same error.
    for (const std::string& text :
         {std::string(), lines_of(3), std::string("untrusted comment: x\n!!!\ntrusted comment: y\nAAAA\n"),
          wrong_algorithm, std::string(10000, 'A'), good.substr(good.find('\n') + 1)}) {
        auto read = read_minisign_signature(text);
        ASSERT_FALSE(read) << text;
        EXPECT_EQ(read.error(), "Подпись обновления повреждена");
    }
    std::string windows_lines;
    for (char c : good) windows_lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(read_minisign_signature(windows_lines));
}

TEST_F(Minisign, TheConfiguredKeyIsBase64OfThePublicKeyText) {
    const std::string configured = keys->configured("ours");
    // Base64 makes 4 characters of 3 bytes, so 152 characters hold 112 to 114 bytes: the whole key
    // text with its comment line, not just the 56 characters of the key line.
    EXPECT_EQ(configured.size(), 152u);
    auto key = read_configured_minisign_key(configured);
    ASSERT_TRUE(key) << key.error();
    // The local variable hides the fixture's method of the same name, hence the explicit this.
    EXPECT_EQ(key->public_key, this->key("ours").public_key);
    for (const std::string& bad :
         {std::string("not base64"), base64_encode("untrusted comment: x\nAAAA\n"), std::string()}) {
        auto refused = read_configured_minisign_key(bad);
        ASSERT_FALSE(refused) << bad;
        EXPECT_EQ(refused.error(), "Открытый ключ обновлений повреждён");
    }
}

// The tool itself is the judge: every row is a signature file that the tool made (and a row may
// then change it), checked by `minisign -V`, and we must accept exactly what it accepts and read
// the trusted comment it prints.
struct ToolVerdict {
    bool accepted = false;
    std::string trusted_comment;
};

ToolVerdict tool_verdict(const std::filesystem::path& public_key, const std::filesystem::path& file,
                         const std::filesystem::path& signature) {
    // With -Q the tool prints only the trusted comment, so its output can be compared as it is.
    const std::string command = "minisign -V -Q -p " + public_key.string() + " -m " + file.string() + " -x " +
                                signature.string() + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[4096];
    // Reads to the end of output before pclose, so the tool is not cut off while it still writes.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    const int status = ::pclose(pipe);
    // A tool that dies from a signal counts as a refusal, like one that exits with an error.
    const bool accepted = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Only the one line break after the comment is removed; spaces and tabs before it belong to
    // the comment, and some rows sign them.
    if (accepted && out.ends_with('\n')) out.pop_back();
    return {accepted, accepted ? out : std::string()};
}

// Changes line `index` (from 0) of a signature text; the text's line breaks stay as they were.
std::string with_line(const std::string& text, int index,
                      const std::function<std::string(const std::string&)>& change) {
    // In "a\nb\nc\n" index 1 gives begin 2 and end 3, so the change receives "b". The text must
    // have that many lines.
    std::size_t begin = 0;
    for (int i = 0; i < index; ++i) begin = text.find('\n', begin) + 1;
    // A last line without a line break makes find return npos, which min turns into the end of the
    // text.
    const std::size_t end = std::min(text.find('\n', begin), text.size());
    return text.substr(0, begin) + change(text.substr(begin, end - begin)) + text.substr(end);
}

// Sets unused bits of the last symbol before the padding: the bytes stay the same.
std::string unused_bits_set(std::string line) {
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::size_t last = line.find('=') - 1;
    // The lowest bit is unused whether one or two padding signs follow, and an encoder leaves it
    // at zero. Setting it turns Q, number 16, into R, number 17, yet both decode to the same
    // bytes.
    line[last] = alphabet[alphabet.find(line[last]) | 1];
    return line;
}

TEST_F(Minisign, AcceptsExactlyWhatTheToolAcceptsRowByRow) {
    using Change = std::function<std::string(const std::string&)>;
    // The returned function owns its tail, so it can be kept in a row after this call ends. It
    // works on a single line as well as on the whole text.
    const auto append = [](std::string tail) {
        return [tail = std::move(tail)](const std::string& line) { return line + tail; };
    };
    const auto on_line = [](int index, Change change) {
        return [index, change = std::move(change)](const std::string& text) { return with_line(text, index, change); };
    };
    struct Row {
        std::string name;
        std::string trusted_comment;
        bool legacy = false;
        // Left empty when the text is to be used as signed; it must then not be called, since an
        // empty std::function throws.
        Change change;  // of the tool's signature text
        // The verdict expected from the tool, not directly from our code.
        bool accepted;
    };
    const std::string longest(4077, 'a');  // the longest trusted comment the tool signs
    // Pairs of rows mark the exact bounds: a trusted-comment line of 8190 characters passes and
    // one of 8191 does not, and likewise 1022 and 1023 for the untrusted one, whose prefix takes
    // 19. The strings with a NUL state their length, as they would otherwise end at it.
    const std::vector<Row> rows{
        {"as signed", "tarvelo-version:0.9.0", false, {}, true},
        {"the legacy form", "tarvelo-version:0.9.0", true, {}, true},
        {"trailing spaces signed", "tarvelo-version:0.9.0  ", false, {}, true},
        {"a trailing tab signed", "tarvelo-version:0.9.0\t", false, {}, true},
        {"spaces and tabs inside", " a\t b  c ", false, {}, true},
        {"UTF-8 text", "версия 0.9.0 «финал»", false, {}, true},
        {"the longest comment the tool signs", longest, false, {}, true},
        {"a space appended to the trusted-comment line", "tarvelo-version:0.9.0", false, on_line(2, append(" ")),
         false},
        {"a tab appended to the trusted-comment line", "tarvelo-version:0.9.0", false, on_line(2, append("\t")), false},
        {"a space taken from the signed comment", "tarvelo-version:0.9.0 ", false,
         on_line(2, [](const std::string& line) { return line.substr(0, line.size() - 1); }), false},
        {"an edited comment", "tarvelo-version:0.8.5", false,
         on_line(2, [](std::string line) { return line.replace(line.size() - 1, 1, "9"); }), false},
        {"CRLF line ends", "abc", false,
         [](const std::string& text) {
             std::string crlf;
             for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return crlf;
         },
         true},
        {"no final line break", "abc", false, [](const std::string& text) { return text.substr(0, text.size() - 1); },
         true},
        {"text after the fourth line", "abc", false, append("more\nlines\n"), true},
        {"a carriage return ends the comment", "abc", false, on_line(2, append("\rxyz")), true},
        {"a carriage return ends it within the tool's line", "abc", false,
         on_line(2, [](const std::string& line) { return line + "\r" + std::string(8190 - 1 - line.size(), 'x'); }),
         true},
        {"the trusted-comment line longer than the tool reads", "abc", false,
         on_line(2, [](const std::string& line) { return line + "\r" + std::string(8191 - 1 - line.size(), 'x'); }),
         false},
        {"a NUL in the comment", "abc", false, on_line(2, append(std::string("\0x", 2))), false},
        {"a NUL after the global signature", "abc", false, on_line(3, append(std::string("\0x", 2))), true},
        {"a space after the signature record", "abc", false, on_line(1, append(" ")), false},
        {"two carriage returns after the record", "abc", false, on_line(1, append("\r\r")), false},
        {"a space after the global signature", "abc", false, on_line(3, append(" ")), false},
        {"carriage returns after the global signature", "abc", false, on_line(3, append("\r\r\r")), true},
        {"unused bits set in the global signature", "abc", false, on_line(3, unused_bits_set), true},
        {"unused bits set in the record", "abc", false, on_line(1, unused_bits_set), true},
        {"the global signature without padding", "abc", false,
         on_line(3, [](const std::string& line) { return line.substr(0, line.find('=')); }), false},
        {"no global signature", "abc", false,
         [](const std::string& text) { return text.substr(0, text.rfind('\n', text.size() - 2) + 1); }, false},
        {"untrusted comment without its space", "abc", false,
         on_line(0, [](const std::string&) { return "untrusted comment:x"; }), false},
        {"untrusted comment of the prefix alone", "abc", false,
         on_line(0, [](const std::string&) { return "untrusted comment: "; }), true},
        {"untrusted comment of 1022 characters", "abc", false,
         on_line(0, [](const std::string&) { return "untrusted comment: " + std::string(1022 - 19, 'u'); }), true},
        {"untrusted comment of 1023 characters", "abc", false,
         on_line(0, [](const std::string&) { return "untrusted comment: " + std::string(1023 - 19, 'u'); }), false},
        {"trusted comment without its space", "abc", false,
         on_line(2, [](const std::string& line) { return "trusted comment:" + line.substr(17); }), false},
    };
    const auto public_key = keys->pub("ours");
    const auto signature_file = temp / "row.minisig";
    for (const Row& row : rows) {
        std::string text = keys->sign(file, "ours", row.legacy, row.trusted_comment);
        if (row.change) text = row.change(text);
        // The tool reads the very text that our code parses below, kept apart from the file that
        // signing leaves beside the signed one.
        write_file(signature_file, text);
        const ToolVerdict tool = tool_verdict(public_key, file, signature_file);
        // Checked separately, so a tool that behaves unlike the table is told apart from our code
        // differing from the tool.
        EXPECT_EQ(tool.accepted, row.accepted) << "the tool on: " << row.name;

        auto read = read_minisign_signature(text);
        // Parsing alone is not acceptance: a row may read well and still fail against the key or
        // the file.
        const bool ours = read && verify(text, "ours");
        EXPECT_EQ(ours, tool.accepted) << row.name;
        if (ours && tool.accepted) {
            // Compared only when both accept, because a refusal by the tool leaves no comment to
            // compare with.
            EXPECT_EQ(read->trusted_comment, tool.trusted_comment) << row.name;
        }
    }
}

}  // namespace
}  // namespace tarvelo::update

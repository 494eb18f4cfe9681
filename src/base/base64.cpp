/*
 * Converts bytes to padded Base64 and back. Both directions use one alphabet: the encoder indexes
 * it directly, the decoder through a reverse table built from it at compile time. Decoding checks
 * the length, then the padding and every symbol, and only then assembles bytes, so its main loop
 * needs no checks. The unused bits of the last symbol are judged at the very end, and faults come
 * back as Russian text.
 */
#include "base/base64.hpp"

#include <array>
#include <cstdint>

namespace tarvelo {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Lies outside the symbol values 0 to 63, so it cannot be mistaken for one.
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> table{};
    for (auto& value : table) value = kInvalid;
    // Stops at 64 to leave out the string's closing NUL. "=" also stays invalid, which lets the
    // decoder notice padding in the wrong place.
    for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}

constexpr auto kTable = make_table();

// Printable ASCII is shown as it is and any other byte as hexadecimal, so that a stray control or
// non-ASCII byte cannot garble the message. The offset counts bytes from 0.
std::string symbol_fault(const char* what, char symbol, std::size_t offset) {
    std::string shown = static_cast<unsigned char>(symbol) >= 0x20 && static_cast<unsigned char>(symbol) < 0x7F
                            ? std::string(1, symbol)
                            : "0x" + std::string(1, "0123456789ABCDEF"[static_cast<unsigned char>(symbol) >> 4]) +
                                  "0123456789ABCDEF"[static_cast<unsigned char>(symbol) & 15];
    return std::string(what) + " «" + shown + "» в позиции " + std::to_string(offset);
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 symbols.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes remain; the missing ones count as zero bits, and "=" fills the group up to
    // four symbols.
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

Expected<std::string, std::string> base64_decode(std::string_view text, Base64UnusedBits unused_bits) {
    if (text.size() % 4 != 0) return unexpected(std::string("недопустимая длина"));
    std::size_t padding = 0;
    // The length is a multiple of four here, so a non-empty text has a character before its last.
    // At most two "=" count as padding; a further one falls among the symbols and is refused
    // below.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    const std::size_t symbols = text.size() - padding;
    for (std::size_t i = 0; i < symbols; ++i) {
        if (kTable[static_cast<unsigned char>(text[i])] == kInvalid) {
            if (text[i] == '=') return unexpected(std::string("недопустимое дополнение"));
            return unexpected(symbol_fault("недопустимый символ", text[i], i));
        }
    }
    std::string out;
    // For "TQ==" there are 2 symbols and 2 padding characters: 0 + (3 - 2) = 1 byte.
    out.resize(symbols / 4 * 3 + (padding ? 3 - padding : 0));
    std::size_t at = 0;
    std::size_t i = 0;
    for (; i + 4 <= symbols; i += 4) {
        const std::uint32_t v = (kTable[static_cast<unsigned char>(text[i])] << 18) |
                                (kTable[static_cast<unsigned char>(text[i + 1])] << 12) |
                                (kTable[static_cast<unsigned char>(text[i + 2])] << 6) |
                                kTable[static_cast<unsigned char>(text[i + 3])];
        out[at++] = static_cast<char>(v >> 16);
        out[at++] = static_cast<char>(v >> 8);
        out[at++] = static_cast<char>(v);
    }
    if (padding) {
        std::uint32_t v = (kTable[static_cast<unsigned char>(text[i])] << 18) |
                          (kTable[static_cast<unsigned char>(text[i + 1])] << 12);
        if (padding == 1) v |= kTable[static_cast<unsigned char>(text[i + 2])] << 6;
        const std::size_t last = padding == 2 ? i + 1 : i + 2;
        // Two symbols carry 12 bits for one byte, three carry 18 for two, so 4 or 2 bits are left
        // over. "TQ==" leaves zeros and decodes to "M"; "TR==" gives the same byte but leaves
        // 0x1000, so only Base64UnusedBits::any accepts it.
        const std::uint32_t leftover = padding == 2 ? v & 0xFFFF : v & 0xFF;
        if (leftover != 0 && unused_bits == Base64UnusedBits::zero) {
            return unexpected(symbol_fault("недопустимый последний символ", text[last], last));
        }
        out[at++] = static_cast<char>(v >> 16);
        if (padding == 1) out[at++] = static_cast<char>(v >> 8);
    }
    return out;
}

}  // namespace tarvelo

/*
 * Encodes bytes to padded Base64 and decodes it strictly, both from one alphabet. The encoder
 * takes three bytes at a time and pads the rest; the decoder gathers six bits per symbol and emits
 * a byte whenever eight are ready. Decoding refuses a wrong length, a foreign symbol or nonzero
 * leftover bits, so each byte string has just one accepted spelling.
 */
#include "lib/base64.hpp"

#include <array>

namespace tarvelo {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> decoding_table() {
    std::array<int, 256> table{};
    // Zero is the value of 'A', so symbols outside the alphabet need a mark of their own.
    for (int& entry : table) entry = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}

constexpr std::array<int, 256> kValues = decoding_table();

}  // namespace

std::string base64_encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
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
    // One or two bytes are left: one gives two symbols and "==", two give three symbols and "=".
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

Expected<std::string, std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return unexpected(std::string("длина не кратна четырём"));
    std::size_t padding = 0;
    // The length is a multiple of four here, so text that is not empty has a character before its
    // last.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    const std::size_t symbols = text.size() - padding;
    unsigned buffer = 0;
    int bits = 0;
    for (std::size_t i = 0; i < symbols; ++i) {
        // Only the final padding was cut off, so '=' anywhere earlier maps to -1 and is refused.
        const int value = kValues[static_cast<unsigned char>(text[i])];
        if (value < 0) return unexpected("недопустимый символ в позиции " + std::to_string(i));
        // Old bits shift out at the top harmlessly, as no more than 12 of the low bits are still
        // in use.
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xff);
        }
    }
    // "QQ==" holds 12 bits: 8 make 'A' and the last 4 are zero. "QR==" would give the same byte
    // but leaves 0001, so it is refused.
    if ((buffer & ((1u << bits) - 1)) != 0) return unexpected(std::string("ненулевые лишние биты в конце"));
    return out;
}

}  // namespace tarvelo

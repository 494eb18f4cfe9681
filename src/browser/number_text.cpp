/*
 * Writes doubles as text in two layouts from one decomposition. The function shortest splits a
 * number into sign, significant digits and decimal exponent; script_number and record_number then
 * place the point, zeros or exponent around those digits.
 */
#include "browser/number_text.hpp"

#include <charconv>
#include <cmath>

namespace tarvelo::browser {

namespace {

struct Decimal {
    bool negative = false;
    std::string digits;  // significant digits, no leading or trailing zeros; "0" for zero
    int exponent = 0;    // power of ten of the first digit
};

Decimal shortest(double value) {
    char buffer[64];
    // Without a precision, to_chars gives the fewest digits that read back exactly. 1234.5 comes
    // out as 1.2345e+03, so digits is 12345 and exponent is 3.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text(buffer, end);
    Decimal out;
    std::size_t at = 0;
    if (text[at] == '-') out.negative = true, ++at;
    const std::size_t e = text.find('e');
    for (std::size_t i = at; i < e; ++i) {
        if (text[i] != '.') out.digits += text[i];
    }
    out.exponent = std::stoi(text.substr(e + 1));
    while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
    return out;
}

// Digits laid out without exponent; `whole_suffix` follows a number without fraction digits.
std::string positional(const Decimal& d, const char* whole_suffix) {
    std::string out = d.negative ? "-" : "";
    if (d.digits == "0") return out + "0" + whole_suffix;
    // For 0.035 the digits are 35 and the exponent is -2, which puts one zero after the point.
    if (d.exponent < 0) return out + "0." + std::string(-d.exponent - 1, '0') + d.digits;
    const std::size_t whole = static_cast<std::size_t>(d.exponent) + 1;
    // 1200 has digits 12 and exponent 3, so whole is 4 and two zeros are added.
    if (d.digits.size() <= whole) return out + d.digits + std::string(whole - d.digits.size(), '0') + whole_suffix;
    return out + d.digits.substr(0, whole) + "." + d.digits.substr(whole);
}

}  // namespace

std::string script_number(double value) { return positional(shortest(value), ""); }

std::string record_number(double value) {
    const Decimal d = shortest(value);
    // Exponents from -5 to 15 stay positional; 1e16 is the first power of ten written with an
    // exponent.
    if (d.digits == "0" || (d.exponent >= -5 && d.exponent < 16)) return positional(d, ".0");
    std::string out = d.negative ? "-" : "";
    out += d.digits.substr(0, 1);
    if (d.digits.size() > 1) out += "." + d.digits.substr(1);
    out += d.exponent < 0 ? "e-" : "e+";
    return out + std::to_string(std::abs(d.exponent));
}

}  // namespace tarvelo::browser

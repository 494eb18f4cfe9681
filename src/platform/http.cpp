/*
 * Looks headers up by name without regard to letter case, by a linear scan in the order they came.
 */
#include "platform/http.hpp"

#include <algorithm>
#include <cctype>

namespace tarvelo::platform {

namespace {
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

// Null when absent. The pointer leads into `headers`, so it holds only while that vector is left
// unchanged.
const std::string* find_header(const std::vector<HttpHeader>& headers, std::string_view name) {
    for (const auto& h : headers) {
        if (same_name(h.name, name)) return &h.value;
    }
    return nullptr;
}

const std::string* HttpRequest::header(std::string_view name) const { return find_header(headers, name); }

}  // namespace tarvelo::platform

#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/serving/asset_table.hpp"
#include "platform/http.hpp"

namespace tarvelo {

// Placeholder in a page's inline style block; the served page carries the policy's nonce there.
inline constexpr std::string_view kStyleNoncePlaceholder = "__TARVELO_STYLE_NONCE__";

// The asset key a request path resolves to: query and fragment dropped, then the path itself,
// the path + ".html", the path + "/index.html", and "/index.html" when nothing matches, which
// `on_miss` is told of with the path asked for.
std::string resolve_asset_key(const AssetTable& table, std::string_view request_path,
                              const std::function<void(std::string_view)>& on_miss = {});

std::optional<std::string> brotli_decompress(std::string_view stream);

// By extension for the kinds named there, by the bytes for media and fonts.
std::string_view asset_content_type(std::string_view key, std::string_view bytes);

// The served policy of an answer: the configured one with a script directive of "'self'" and
// every compiled-in hash, and the style directive extended by the page's style nonce.
std::string served_page_policy(const AssetTable& table, std::string_view page_key, std::string_view policy,
                               std::string_view style_nonce);

// Serves the embedded assets; every answer carries the served policy and "nosniff".
struct AppPageServer {
    const AssetTable& table;
    std::string policy;
    std::function<std::string()> make_nonce;
    // Where a request that names no asset is logged; it is answered with the page all the same.
    std::function<void(std::string_view)> log = {};

    platform::HttpResponse serve(std::string_view request_path) const;
};

}  // namespace tarvelo

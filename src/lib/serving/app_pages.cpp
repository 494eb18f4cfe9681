/*
 * Turns a request path into an embedded asset with its content type and security headers.
 * AppPageServer::serve resolves the path to a table key, decompresses that asset, picks its type
 * and puts a fresh nonce into an HTML page that holds the placeholder. The same key and nonce then
 * shape the policy header, so header and body agree. A path that matches nothing gets /index.html,
 * while an absent or undecodable asset gives a 500 with the same two headers.
 */
#include "lib/serving/app_pages.hpp"

#include <brotli/decode.h>

#include "base/content_types.hpp"

namespace tarvelo {

namespace {

std::string_view strip_query_and_fragment(std::string_view path) {
    auto cut = path.find_first_of("?#");
    return cut == std::string_view::npos ? path : path.substr(0, cut);
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::string resolve_asset_key(const AssetTable& table, std::string_view request_path,
                              const std::function<void(std::string_view)>& on_miss) {
    std::string_view path = strip_query_and_fragment(request_path);
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return "/index.html";
    // However many leading slashes came in, the key has one: "//stage?x=1" is tried as "/stage",
    // "/stage.html" and "/stage/index.html", and the first hit wins.
    const std::string base = "/" + std::string(path);
    for (const std::string& key : {base, base + ".html", base + "/index.html"}) {
        if (table.find(key)) return key;
    }
    if (on_miss) on_miss(path);
    // This key is not looked up here, so a caller must still expect find to return null for it.
    return "/index.html";
}

std::optional<std::string> brotli_decompress(std::string_view stream) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state) return std::nullopt;
    std::string out;
    const auto* next_in = reinterpret_cast<const uint8_t*>(stream.data());
    size_t available_in = stream.size();
    // Starts as "needs more output" so that the loop runs at least once.
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    char buffer[64 * 1024];
    // The whole stream is offered at once, so a request for more input means it is cut short; that
    // ends the loop and counts as failure below.
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        auto* next_out = reinterpret_cast<uint8_t*>(buffer);
        size_t available_out = sizeof buffer;
        result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
        // The decoder lowers available_out by what it wrote, so only that part of the buffer is
        // taken before the next round reuses it.
        out.append(buffer, sizeof buffer - available_out);
    }
    BrotliDecoderDestroyInstance(state);
    if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
    return out;
}

std::string_view asset_content_type(std::string_view key, std::string_view bytes) {
    // The app's own files are known by name; media and fonts, whose names the build may change,
    // by their first bytes.
    if (auto named = content_type_in(ContentSet::app_pages, key); named != kUnknownType) return named;
    // An MP4 file opens with a four-byte box size, so its "ftyp" mark stands at offset 4.
    if (bytes.size() >= 12 && bytes.substr(4, 4) == "ftyp") return "video/mp4";
    // MP3 data starts with an ID3 tag or directly with a frame, whose first eleven bits are set:
    // for 0xFF 0xFB, 0xFB & 0xE0 is 0xE0.
    if (starts_with(bytes, "ID3") || (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                                      (static_cast<unsigned char>(bytes[1]) & 0xE0) == 0xE0)) {
        return "audio/mpeg";
    }
    // The explicit length matters: measured up to its first NUL the literal would be empty, and an
    // empty prefix matches all bytes.
    if (starts_with(bytes, std::string_view("\x00\x01\x00\x00", 4)) || starts_with(bytes, "true")) return "font/ttf";
    if (starts_with(bytes, "OTTO")) return "font/otf";
    if (starts_with(bytes, "wOF2")) return "font/woff2";
    if (starts_with(bytes, "\x89PNG")) return "image/png";
    return kUnknownType;
}

std::string served_page_policy(const AssetTable& table, std::string_view page_key, std::string_view policy,
                               std::string_view style_nonce) {
    std::string out;
    constexpr std::string_view style_directive = "style-src";
    std::string_view rest = policy;
    while (!rest.empty()) {
        auto end = rest.find("; ");
        // For the last directive find returns npos, and substr then takes everything that is left.
        std::string_view directive = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
        if (!out.empty()) out += "; ";
        out += directive;
        // The name must end here or be followed by a space, so "style-src-elem" is left alone.
        // With the nonce "abc", "style-src 'self'" becomes "style-src 'self' 'nonce-abc'".
        if (!style_nonce.empty() && starts_with(directive, style_directive) &&
            (directive.size() == style_directive.size() || directive[style_directive.size()] == ' ')) {
            out += " 'nonce-";
            out += style_nonce;
            out += "'";
        }
    }
    // The configured policy must not carry a script-src of its own: browsers heed the first of two
    // equal directives, so this one and its hashes would be ignored.
    out += "; script-src 'self'";
    for (std::string_view hash : table.script_hashes) {
        out += ' ';
        out += hash;
    }
    for (std::string_view hash : table.page_hashes(page_key)) {
        out += ' ';
        out += hash;
    }
    return out;
}

platform::HttpResponse AppPageServer::serve(std::string_view request_path) const {
    platform::HttpResponse response;
    const std::string key = resolve_asset_key(table, request_path, [this](std::string_view missed) {
        if (log) log("no asset «" + std::string(missed) + "», serving /index.html");
    });
    const EmbeddedAsset* asset = table.find(key);
    std::optional<std::string> bytes = asset ? brotli_decompress(asset->brotli) : std::nullopt;
    std::string nonce;
    if (!bytes) {
        response.status = 500;
        response.content_type = "text/plain; charset=utf-8";
    } else {
        response.content_type = std::string(asset_content_type(key, *bytes));
        // Only the first placeholder is replaced. Where there is none, the nonce stays empty and
        // the policy is sent without a nonce source.
        auto at = response.content_type == "text/html" ? bytes->find(kStyleNoncePlaceholder) : std::string::npos;
        if (at != std::string::npos) {
            nonce = make_nonce();
            bytes->replace(at, kStyleNoncePlaceholder.size(), nonce);
        }
        response.body = std::move(*bytes);
    }
    // Every answer, not pages alone: a script, style sheet or picture opened as a document is held
    // to the same policy, and none is read as a type other than its own.
    response.headers.push_back({"Content-Security-Policy", served_page_policy(table, key, policy, nonce)});
    response.headers.push_back({"X-Content-Type-Options", "nosniff"});
    return response;
}

}  // namespace tarvelo

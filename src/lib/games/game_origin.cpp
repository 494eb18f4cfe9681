/*
 * Guards one game's origin: serve_game_origin takes token and id from the path, checks them
 * against the origin's own game and a freshly computed token, and passes the path without its
 * token to serve_game_file.
 */
#include "lib/games/game_origin.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "base/hex.hpp"
#include "lib/games/game_scheme.hpp"
#include "platform/same_secret.hpp"

namespace tarvelo {

namespace {

// Half of the hash: 128 bits cannot be guessed, and the address stays short.
constexpr std::size_t kTokenBytes = 16;

}  // namespace

std::string game_token(std::string_view key, std::string_view game_id) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(game_id.data()),
         game_id.size(), digest, &length);
    return hex_lower(std::string_view(reinterpret_cast<const char*>(digest), kTokenBytes));
}

platform::HttpResponse serve_game_origin(const platform::HttpRequest& request, std::string_view key,
                                         std::string_view own_game, const PathResult& data_dir) {
    const std::string_view path = request.path;
    // For "/ab12/chess/index.html" token_end is 5 and id_end is 11, giving token "ab12" and id
    // "chess". The slash after the id is required, so "/ab12/chess" is refused.
    const std::size_t token_end = path.find('/', 1);
    const std::size_t id_end = token_end == std::string_view::npos ? token_end : path.find('/', token_end + 1);
    if (path.empty() || id_end == std::string_view::npos) return game_not_found();
    const std::string_view token = path.substr(1, token_end - 1);
    const std::string_view game_id = path.substr(token_end + 1, id_end - token_end - 1);
    // Both comparisons use the path before decoding, so an id written with escapes does not match.
    if (game_id != own_game || !platform::same_secret(token, game_token(key, game_id))) return game_not_found();
    platform::HttpRequest inner = request;
    // Starts at the slash after the token, leaving "/chess/index.html" in the example above.
    inner.path = std::string(path.substr(token_end));
    return serve_game_file(inner, data_dir);
}

}  // namespace tarvelo

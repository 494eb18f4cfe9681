/*
 * Keeps the token and its origin as one JSON text under a single secret name and turns it back
 * into the answer the pages get. A null store or a failed lookup answers as unavailable, while a
 * store that was reached but holds nothing usable answers as available with nulls.
 */
#include "lib/storage/token_store.hpp"

namespace tarvelo {

namespace {

constexpr std::string_view kSecretName = "access-token";
constexpr std::string_view kSecretLabel = "Tarvelo: вход в онлайн-сервис";

Json nothing_kept(bool available) { return Json{{"available", available}, {"token", nullptr}, {"origin", nullptr}}; }

// A kept value of any other shape counts as none, so a damaged entry never reaches the pages.
Json kept_token(const std::string& secret) {
    Json value = Json::parse(secret, nullptr, false);
    if (!value.is_object()) return nothing_kept(true);
    auto token = value.find("token");
    auto origin = value.find("origin");
    if (token == value.end() || origin == value.end() || !token->is_string() || !origin->is_string()) {
        return nothing_kept(true);
    }
    return Json{{"available", true}, {"token", *token}, {"origin", *origin}};
}

}  // namespace

CommandOutcome token_get_cmd(platform::SecretStore* store) {
    if (!store) return nothing_kept(false);
    auto secret = store->lookup(kSecretName);
    // The outer result says whether the lookup worked, the inner one whether a secret was found.
    if (!secret) return nothing_kept(false);
    if (!*secret) return nothing_kept(true);
    return kept_token(**secret);
}

CommandOutcome token_set_cmd(platform::SecretStore* store, const std::string& token, const std::string& origin) {
    if (!store) return Json(false);
    // Written as one secret, so a token cannot end up beside the origin of an earlier login.
    const std::string secret = Json{{"token", token}, {"origin", origin}}.dump();
    return Json(static_cast<bool>(store->store(kSecretName, kSecretLabel, secret)));
}

CommandOutcome token_clear_cmd(platform::SecretStore* store) {
    if (!store) return Json(false);
    return Json(static_cast<bool>(store->remove(kSecretName)));
}

}  // namespace tarvelo

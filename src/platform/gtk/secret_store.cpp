/*
 * Keeps named secrets in the desktop's Secret Service through libsecret. Each operation copies its
 * arguments into terminated strings, makes one blocking call keyed by the "name" attribute, and
 * turns a GError into an error text. The calling thread waits until the service answers.
 */
#include "platform/gtk/secret_store.hpp"

#include <libsecret/secret.h>

#include <string>

namespace tarvelo::platform::gtk {

namespace {

// Takes ownership of a GError and gives its text.
std::string take_message(GError* error) {
    // The text is copied out before the error that owns it is freed.
    std::string message = error && error->message ? error->message : "Secret Service error";
    if (error) g_error_free(error);
    return message;
}

class LibsecretStore final : public SecretStore {
public:
    // The identifier "app" gives the schema name "app.Secret". The schema keeps only a pointer to
    // that text, so name_ must be initialized first and never change afterwards.
    explicit LibsecretStore(std::string identifier)
        : name_(std::move(identifier) + ".Secret"),
          schema_{name_.c_str(),
                  SECRET_SCHEMA_NONE,
                  {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                  0,
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr} {}
    // A copied schema would still point into the other object's name_.
    LibsecretStore(const LibsecretStore&) = delete;
    LibsecretStore& operator=(const LibsecretStore&) = delete;

    Expected<std::optional<std::string>, std::string> lookup(std::string_view name) override {
        const std::string key(name);
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "name", key.c_str(), nullptr);
        if (error) return unexpected(take_message(error));
        // Null without an error means no such secret is stored, which callers see as an empty
        // optional rather than a failure.
        if (!secret) return std::optional<std::string>{};
        std::string value(secret);
        secret_password_free(secret);
        return std::optional<std::string>{std::move(value)};
    }

    Expected<void, std::string> store(std::string_view name, std::string_view label, std::string_view secret) override {
        const std::string key(name), title(label), value(secret);
        GError* error = nullptr;
        // Storing under a name that already exists in the collection replaces that item's secret
        // and label.
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, title.c_str(), value.c_str(), nullptr, &error,
                                   "name", key.c_str(), nullptr);
        if (error) return unexpected(take_message(error));
        return {};
    }

    Expected<void, std::string> remove(std::string_view name) override {
        const std::string key(name);
        GError* error = nullptr;
        secret_password_clear_sync(schema(), nullptr, &error, "name", key.c_str(), nullptr);
        // Only the error is checked, so removing a name that was never stored also succeeds.
        if (error) return unexpected(take_message(error));
        return {};
    }

private:
    const SecretSchema* schema() const { return &schema_; }

    // Declared before schema_, because members are initialized in declaration order.
    std::string name_;
    SecretSchema schema_;
};

}  // namespace

std::unique_ptr<SecretStore> make_libsecret_store(std::string identifier) {
    return std::make_unique<LibsecretStore>(std::move(identifier));
}

}  // namespace tarvelo::platform::gtk

/*
 * Gathers what the platform needs to run the application into one context value. Plain values such
 * as the identity, window and icons are copied in at once, while pages and frame origins are
 * callbacks that ask the loopback services again on each use. Those callbacks keep a reference to
 * the services, so the caller must keep them alive for as long as the context.
 */
#include "lib/app/app_context.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app_config.hpp"
#include "base/random.hpp"
#include "lib/dispatch/call_errors.hpp"
#include "lib/serving/app_pages.hpp"
#include "lib/storage/data_dir.hpp"
#include "program_build.hpp"
#include "security.hpp"
#include "window_icons.hpp"

namespace tarvelo {

namespace {

// Only the end-to-end test build lets its environment add the doubles' origins to the policy.
config::TestOrigins test_origins() {
#ifdef TARVELO_E2E_BUILD
    // getenv gives a null pointer for a variable that is not set, and it is passed on as it is.
    config::TestOrigins origins = config::test_origins_from(std::getenv(config::kServiceOriginVariable),
                                                            std::getenv(config::kLoopbackOriginsVariable));
    for (const std::string& entry : origins.ignored)
        std::cerr << "tarvelo: no origin, left out of the policy: " << entry << '\n';
    return origins;
#else
    return {};
#endif
}

}  // namespace

platform::AppContext build_app_context(const LoopbackServices& loopback) {
    platform::AppContext context;
    context.identity = {std::string(config::kProductName), std::string(config::kPackageName),
                        std::string(config::program_build().version), std::string(config::kIdentifier)};
    context.main_window = config::operator_window();
    // Each page is served with the game origins running when it is served: a game installed later
    // takes a spare that the page already admits.
    context.serve_page = [&loopback, test = test_origins()](std::string_view path) {
        // The page server is built for each request, so its policy takes the loopback origins of
        // that moment, while the test origins were read once, when the callback was made. The log
        // line is printed with its length because a string_view need not end in a null.
        const AppPageServer pages{
            embedded_app_assets(), config::content_security_policy(loopback.origins(), test),
            [] { return random_base64(18); },
            [](std::string_view line) { std::fprintf(stderr, "tarvelo: %.*s\n", int(line.size()), line.data()); }};
        return pages.serve(path);
    };
    context.icon_pngs = config::window_icon_pngs();
    context.bridge_constants = loopback.bridge_constants();
    context.file_url_base = loopback.file_url_base();
    context.refused_call_text = call_errors::refused_caller();
    // The list is rebuilt on each call, and the scheme's own origin is added even when no game
    // origin is running.
    context.frame_origins = [&loopback] {
        std::vector<std::string> origins = loopback.games->origins();
        origins.push_back("tvpk://localhost");
        return origins;
    };
    context.data_dir = app_data_dir;
    const WebStorageDirs storage = web_storage_dirs();
    context.web_storage_dir = storage.data;
    context.web_cache_dir = storage.cache;
    // Without a data directory both browser folders keep their default values, the cache one too,
    // though it lies under another root.
    if (auto data_dir = app_data_dir()) {
        context.browser_storage_dir = *data_dir / kBrowserDataFolder;
        context.browser_cache_dir = storage.cache / kBrowserDataFolder;
    }
    return context;
}

}  // namespace tarvelo

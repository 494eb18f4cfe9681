#pragma once

#include <string_view>

#include "platform/desktop.hpp"
#include "platform/window_labels.hpp"

#ifndef TARVELO_SERVICE_ORIGIN
#error "TARVELO_SERVICE_ORIGIN comes from the build"
#endif

namespace tarvelo::config {

inline constexpr std::string_view kProductName = "Tarvelo";
inline constexpr std::string_view kDescription = "Tarvelo desktop";
inline constexpr std::string_view kPackageName = "tarvelo";
// Names the data folder: changing it moves games, media and the device identity elsewhere.
inline constexpr std::string_view kIdentifier = "app.tarvelo.desktop";
// The game interface version this host implements.
inline constexpr std::string_view kSdkVersion = "1.0";
// The online service's origin ("https://host"); its WSS twin and the base address derive from it.
inline constexpr std::string_view kServiceOrigin = TARVELO_SERVICE_ORIGIN;

// The origin of the app's own pages, the only one the loopback servers answer across origins.
inline constexpr std::string_view kAppPageOrigin = "tarvelo://localhost";

// The one window created at start-up.
inline platform::WindowSpec operator_window() {
    platform::WindowSpec spec;
    spec.label = std::string(kOperatorLabel);
    spec.page = "index.html";
    spec.title = "Tarvelo — Оператор";
    spec.width = 1280;
    spec.height = 800;
    spec.min_width = 960;
    spec.min_height = 640;
    spec.centered = true;
    spec.dark = true;
    return spec;
}

// The second window, shown on the projector; created on demand, never declared up front.
inline platform::WindowSpec stage_window() {
    platform::WindowSpec spec;
    spec.label = std::string(kStageLabel);
    spec.page = "index.html?stage=1";
    spec.title = "Tarvelo — Сцена";
    spec.width = 1920;
    spec.height = 1080;
    spec.resizable = true;
    return spec;
}

}  // namespace tarvelo::config

#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/browser_views.hpp"

namespace tarvelo::testing {

// Browser views without a display: each view is a record, every request is logged as one line,
// and any request can be made to fail with a given text.
class FakeBrowserViews : public platform::BrowserViews {
public:
    struct View {
        platform::BrowserViewSpec spec;
        std::optional<std::string> address;
        double x = 0, y = 0, width = 0, height = 0;
        bool visible = true;
    };

    bool exists(std::string_view label) const override { return views.count(std::string(label)) > 0; }

    platform::DesktopResult create(platform::BrowserViewSpec spec) override {
        log.push_back("create " + spec.label + " in " + spec.window_label + " at " + spec.address);
        if (auto failure = failing("create")) return *failure;
        View view;
        view.address = spec.address;
        view.x = spec.x, view.y = spec.y, view.width = spec.width, view.height = spec.height;
        view.spec = std::move(spec);
        views[view.spec.label] = std::move(view);
        return {};
    }
    std::optional<std::string> address(std::string_view label) const override {
        auto it = views.find(std::string(label));
        return it == views.end() ? std::nullopt : it->second.address;
    }
    platform::DesktopResult load(std::string_view label, const std::string& address) override {
        log.push_back("load " + std::string(label) + " " + address);
        if (auto failure = failing("load")) return *failure;
        views.at(std::string(label)).address = address;
        return {};
    }
    platform::DesktopResult reload(std::string_view label) override {
        log.push_back("reload " + std::string(label));
        if (auto failure = failing("reload")) return *failure;
        return {};
    }
    platform::DesktopResult set_position(std::string_view label, double x, double y) override {
        log.push_back("position " + std::string(label) + " " + number(x) + " " + number(y));
        if (auto failure = failing("position")) return *failure;
        auto& view = views.at(std::string(label));
        view.x = x, view.y = y;
        return {};
    }
    platform::DesktopResult set_size(std::string_view label, double width, double height) override {
        log.push_back("size " + std::string(label) + " " + number(width) + " " + number(height));
        if (auto failure = failing("size")) return *failure;
        auto& view = views.at(std::string(label));
        view.width = width, view.height = height;
        return {};
    }
    platform::DesktopResult set_visible(std::string_view label, bool visible) override {
        log.push_back((visible ? "show " : "hide ") + std::string(label));
        if (auto failure = failing("visible")) return *failure;
        views.at(std::string(label)).visible = visible;
        return {};
    }
    platform::DesktopResult close(std::string_view label) override {
        log.push_back("close " + std::string(label));
        if (auto failure = failing("close")) return *failure;
        views.erase(std::string(label));
        return {};
    }
    platform::DesktopResult evaluate(std::string_view label, std::string_view script) override {
        log.push_back("evaluate " + std::string(label) + " " + std::string(script));
        if (auto failure = failing("evaluate")) return *failure;
        return {};
    }
    platform::DesktopResult evaluate_with_result(std::string_view label, std::string_view script,
                                                 platform::ScriptResultCallback on_result) override {
        log.push_back("evaluate_with_result " + std::string(label));
        last_script = std::string(script);
        if (auto failure = failing("evaluate")) return *failure;
        pending_results.push_back(std::move(on_result));
        return {};
    }
    Expected<platform::LogicalSize, std::string> window_inner_size(std::string_view window_label) const override {
        if (auto failure = failing("window_size")) return unexpected(failure->error());
        auto it = window_sizes.find(std::string(window_label));
        if (it == window_sizes.end()) return unexpected(std::string("no such window"));
        return it->second;
    }
    void after(std::chrono::milliseconds delay, std::function<void()> work) override {
        timers.emplace_back(delay, std::move(work));
    }

    // Runs every timer that is waiting, in the order they were set.
    void fire_timers() {
        auto due = std::move(timers);
        timers.clear();
        for (auto& [delay, work] : due) work();
    }

    // The view goes away as when its window closes.
    void destroy(const std::string& label) { views.erase(label); }

    std::map<std::string, View> views;
    std::vector<std::string> log;
    std::map<std::string, std::string> failures;  // request name -> error text
    std::map<std::string, platform::LogicalSize> window_sizes;
    std::vector<platform::ScriptResultCallback> pending_results;
    std::string last_script;
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> timers;

private:
    std::optional<platform::DesktopResult> failing(const std::string& request) const {
        auto it = failures.find(request);
        if (it == failures.end()) return std::nullopt;
        return platform::DesktopResult(unexpected(it->second));
    }
    static std::string number(double value) {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
        return text;
    }
};

}  // namespace tarvelo::testing

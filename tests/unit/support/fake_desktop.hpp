#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop.hpp"
#include "support/fake_browser_views.hpp"

namespace tarvelo::testing {

// Records what a page call got back.
class RecordingReply : public platform::Reply {
public:
    void resolve(std::string json) override {
        ++answers;
        value = std::move(json);
    }
    void reject(std::string message) override {
        ++answers;
        error = std::move(message);
    }

    int answers = 0;
    std::optional<std::string> value;
    std::optional<std::string> error;
};

// A desktop without a display: windows are names, events are recorded, and work posted to the
// worker or the main loop waits in queues until the test runs it.
class FakeDesktop : public platform::Desktop {
public:
    Expected<std::filesystem::path, std::string> data_dir() const override {
        if (data_dir_error) return unexpected(*data_dir_error);
        return data_folder;
    }
    bool window_exists(std::string_view label) const override { return windows.count(std::string(label)) > 0; }
    platform::DesktopResult create_window(const platform::WindowSpec& spec,
                                          std::function<void()> on_destroyed) override {
        if (create_error) return unexpected(*create_error);
        windows[spec.label] = std::move(on_destroyed);
        created.push_back(spec);
        return {};
    }
    platform::DesktopResult show_window(std::string_view label) override {
        calls.push_back("show " + std::string(label));
        return {};
    }
    platform::DesktopResult focus_window(std::string_view label) override {
        calls.push_back("focus " + std::string(label));
        return {};
    }
    platform::DesktopResult close_window(std::string_view label) override {
        calls.push_back("close " + std::string(label));
        return {};
    }
    bool page_alive(std::string_view label) const override { return !dead_pages.count(std::string(label)); }
    Expected<bool, std::string> reload_window(std::string_view label) override {
        if (!window_exists(label)) return unexpected("окно «" + std::string(label) + "» не найдено");
        calls.push_back("reload " + std::string(label));
        return dead_pages.erase(std::string(label)) == 0;
    }
    platform::HungPageEnd end_hung_page(std::string_view label) override {
        if (!window_exists(label)) return platform::HungPageEnd::closed;
        calls.push_back("end hung " + std::string(label));
        return hung_page;
    }
    void emit(std::string_view event, std::string_view payload) override {
        events.emplace_back(std::string(event), std::string(payload));
    }
    std::optional<std::filesystem::path> downloads_dir() const override { return downloads; }
    // Dialogs wait here until the test answers them.
    void show_save_dialog(const platform::SaveDialogOptions& options,
                          std::function<void(platform::SaveDialogAnswer)> done) override {
        save_dialogs.push_back({options, std::move(done)});
    }
    void show_open_dialog(const platform::OpenDialogOptions& options,
                          std::function<void(platform::OpenDialogAnswer)> done) override {
        open_dialogs.push_back({options, std::move(done)});
    }
    void restart() override { calls.push_back("restart"); }
    // Every worker's jobs wait in one queue, in the order they came.
    void run_on_worker(platform::Worker, std::function<void()> work) override { worker.push_back(std::move(work)); }
    void run_on_main(std::function<void()> work) override { main_loop.push_back(std::move(work)); }
    platform::BrowserViews& browser_views() override { return browser; }
    platform::SecretStore* secret_store() override { return secrets; }
    platform::HttpClient* http_client() override { return http; }
    std::filesystem::path installed_program() const override { return program; }
    std::optional<long> page_process(std::string_view label) const override {
        auto found = page_processes.find(std::string(label));
        return found == page_processes.end() ? std::nullopt : std::optional<long>(found->second);
    }

    // Destroys a window as the window manager would, running its destruction handler.
    void destroy_window(const std::string& label) {
        auto it = windows.find(label);
        if (it == windows.end()) return;
        auto handler = std::move(it->second);
        windows.erase(it);
        if (handler) handler();
    }

    // Runs everything queued on the workers and the main loop until both are empty.
    void drain() {
        while (!worker.empty() || !main_loop.empty()) {
            auto& queue = !worker.empty() ? worker : main_loop;
            auto job = std::move(queue.front());
            queue.pop_front();
            job();
        }
    }

    template <typename Options, typename Answer>
    struct PendingDialog {
        Options options;
        std::function<void(Answer)> answer;
    };

    std::filesystem::path data_folder = "/nonexistent";
    std::optional<std::filesystem::path> downloads;
    std::vector<PendingDialog<platform::SaveDialogOptions, platform::SaveDialogAnswer>> save_dialogs;
    std::vector<PendingDialog<platform::OpenDialogOptions, platform::OpenDialogAnswer>> open_dialogs;
    std::optional<std::string> data_dir_error;
    std::optional<std::string> create_error;
    platform::SecretStore* secrets = nullptr;
    platform::HttpClient* http = nullptr;
    std::filesystem::path program = "/opt/tarvelo/tarvelo";
    std::map<std::string, std::function<void()>> windows;
    std::set<std::string> dead_pages;
    // What asking to end a hung page comes to.
    platform::HungPageEnd hung_page = platform::HungPageEnd::busy;
    // The web process of each window's page, by label.
    std::map<std::string, long> page_processes;
    std::vector<platform::WindowSpec> created;
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, std::string>> events;
    std::deque<std::function<void()>> worker;
    std::deque<std::function<void()>> main_loop;
    FakeBrowserViews browser;
};

}  // namespace tarvelo::testing

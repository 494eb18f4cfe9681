/*
 * Downloads one package from the online service and installs it, in steps that pass between the
 * event loop and the file worker. install_from_store checks the request, creates the package file
 * and starts the transfer; the `finished` callback hands the file to the worker, and the outcome
 * comes back to the main loop for `done`. `running` is shared with cancel_store_install, and its
 * serial tells a callback whether the record is still its own.
 */
#include "lib/games/store_install.hpp"

#include <algorithm>
#include <memory>
#include <optional>

#include "install/installer.hpp"
#include "install/package_checks.hpp"
#include "lib/games/downloaded_package.hpp"
#include "lib/games/games_dir.hpp"
#include "lib/games/install_commands.hpp"

namespace tarvelo {

namespace {

using Kind = platform::DownloadError::Kind;

// Both limits are in bytes and inclusive. The base is measured after its trailing slashes are
// removed.
constexpr std::size_t kLongestToken = 4096;
constexpr std::size_t kLongestBase = 2048;
// Progress goes to the page in steps, not per chunk: a large package would otherwise send it
// thousands of events.
constexpr std::uint64_t kSmallestStep = 256 * 1024;

// The download under way; the page's commands all run on the event loop, so nothing else needs to
// guard it.
struct Running {
    // Zero belongs to no download, since the counter is raised before its first use and serials
    // start at 1.
    std::uint64_t serial = 0;
    platform::HttpClient::Cancel cancel;
};
std::optional<Running> running;
std::uint64_t last_serial = 0;

// Leaves out '%', '?' and '#', so the base can hold no escape, query or fragment that would
// swallow the path appended to it.
bool is_path_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
           c == '_' || c == '.' || c == '~';
}

// Visible ASCII only, because a line break in the token could end its header line early. Bytes
// from 0x80 up fail too, as negative values where char is signed and as values above the range
// elsewhere.
bool is_token_char(char c) { return c > ' ' && c < 0x7f; }

std::string failure_text(const platform::DownloadError& error) {
    switch (error.kind) {
        case Kind::too_large: return "Пакет слишком большой";
        case Kind::cancelled: return "Установка отменена";
        default: return "Не удалось скачать пакет: " + error.text;
    }
}

void emit_progress(platform::Desktop& desktop, const std::string& game_id, std::string_view phase,
                   std::uint64_t received, std::optional<std::uint64_t> total) {
    Json payload = {
        {"gameId", game_id}, {"phase", phase}, {"received", received}, {"total", total ? Json(*total) : Json(nullptr)}};
    desktop.emit(kStoreProgressEvent, payload.dump());
}

// Counts what arrived and tells the page at every step of the announced length (or of a fixed
// size when none was announced).
struct ProgressReport {
    std::uint64_t received = 0;
    // The value of `received` at the last event, so the difference is what the page has not heard
    // of yet.
    std::uint64_t reported = 0;
    std::optional<std::uint64_t> total;

    // A hundredth of the announced length, but at least 256 KiB: 100 MiB gives steps of 1048576
    // bytes, while 10 MiB would give 104857 and is raised to 262144.
    std::uint64_t step() const { return std::max(kSmallestStep, total ? *total / 100 : 0); }
};

}  // namespace

Expected<std::string, std::string> store_download_address(const StoreInstallRequest& request,
                                                          std::string_view service_origin) {
    if (!install::is_valid_game_id(request.game_id)) return unexpected("Некорректный gameId «" + request.game_id + "»");
    std::string_view base = request.api_base;
    while (base.ends_with('/')) base.remove_suffix(1);
    // The base must be the origin itself or go on with '/'. A bare prefix test would also accept a
    // longer host name that begins with the same text. An empty origin is a prefix of everything,
    // so it refuses every base.
    const bool on_service = !service_origin.empty() && base.size() <= kLongestBase &&
                            base.starts_with(service_origin) &&
                            (base.size() == service_origin.size() || base[service_origin.size()] == '/');
    // The offset into the base is used only when the origin matched, which proves the base is at
    // least that long.
    if (!on_service ||
        !std::all_of(base.begin() + static_cast<std::ptrdiff_t>(service_origin.size()), base.end(), is_path_char)) {
        return unexpected("Магазин недоступен по адресу «" + std::string(request.api_base.substr(0, 200)) + "»");
    }
    if (request.token.size() > kLongestToken ||
        !std::all_of(request.token.begin(), request.token.end(), is_token_char)) {
        return unexpected(std::string("Некорректный токен доступа"));
    }
    // One slash is enough here, because the base has lost its trailing ones and the game id was
    // checked above.
    return std::string(base) + "/games/" + request.game_id + "/download";
}

void install_from_store(platform::Desktop& desktop, StoreInstallRequest request, std::string_view service_origin,
                        const platform::TransferLimits& limits, std::string_view public_key_pem,
                        std::function<void(CommandOutcome)> done) {
    auto address = store_download_address(request, service_origin);
    // Refusals call `done` directly, before this function returns, so the caller must be ready for
    // that.
    if (!address) return done(command_error(address.error()));
    platform::HttpClient* http = desktop.http_client();
    if (!http) return done(command_error("Магазин недоступен: нет сетевого клиента"));
    // Tested before a package file is created, so a refused second request leaves the first one's
    // record alone.
    if (running) return done(command_error("Установка из магазина уже идёт"));
    auto games = games_dir(desktop.data_dir());
    if (!games) return done(command_error(games.error()));
    auto tmp = downloads_folder(games->parent_path());
    if (!tmp) return done(command_error(tmp.error()));
    auto created = create_downloaded_package(*tmp);
    if (!created) return done(command_error("Не удалось сохранить пакет: " + created.error()));
    // Shared by this function, which needs the descriptor to start the transfer, and the finishing
    // callback, which keeps the file until the installation is over.
    auto package = std::make_shared<DownloadedPackage>(std::move(*created));

    auto report = std::make_shared<ProgressReport>();
    const std::string game_id = request.game_id;
    platform::HttpClient::Progress progress;
    progress.started = [&desktop, report, game_id](std::optional<std::uint64_t> total) {
        report->total = total;
        emit_progress(desktop, game_id, "download", 0, total);
    };
    progress.received = [&desktop, report, game_id](std::uint64_t chunk) {
        report->received += chunk;
        // The last chunks may stay below a step and go unreported; the "install" event later
        // carries the full count.
        if (report->received - report->reported < report->step()) return;
        report->reported = report->received;
        emit_progress(desktop, game_id, "download", report->received, report->total);
    };

    const std::uint64_t serial = ++last_serial;
    // Recorded before the transfer starts, still without a cancel function, so that a `finished`
    // that runs inside download() finds its record and clears it.
    running = Running{serial, {}};
    auto finished = [&desktop, serial, package, report, game_id, games = *games, key = std::string(public_key_pem),
                     done = std::move(done)](const Expected<void, platform::DownloadError>& downloaded) mutable {
        // After a cancellation the record may already belong to a newer download with another
        // serial, which must stay. Clearing it before the installation also means that
        // cancel_store_install finds nothing to cancel from here on.
        if (running && running->serial == serial) running.reset();
        if (!downloaded) {
            package.reset();
            return done(command_error(failure_text(downloaded.error())));
        }
        emit_progress(desktop, game_id, "install", report->received, report->total);
        // The file and `done` move into the worker's task, while `desktop` is only referred to and
        // must outlive it.
        desktop.run_on_worker(platform::Worker::file_jobs, [&desktop, package = std::move(package), game_id, games, key,
                                                            done = std::move(done)]() mutable {
            auto installed = install::install_package_of(package->path(), games, key, game_id);
            package.reset();
            CommandOutcome outcome = installed ? CommandOutcome(serialize_install_result(*installed))
                                               : CommandOutcome(command_error(installed.error()));
            // The outcome travels back so that `done` runs on the main loop and not on the worker.
            desktop.run_on_main([outcome = std::move(outcome), done = std::move(done)] { done(outcome); });
        });
    };
    // The token is moved out of `request` here; the game id was copied earlier because the
    // callbacks need it.
    platform::DownloadRequest download{*address, std::move(request.token), kDownloadedPackageLimit, limits};
    auto cancel = http->download(download, package->fd(), std::move(progress), std::move(finished));
    // If the transfer ended inside the call, the record is gone or replaced, and storing the
    // cancel function would revive or corrupt it.
    if (running && running->serial == serial) running->cancel = std::move(cancel);
}

bool cancel_store_install() {
    // A record whose cancel function is not stored yet also counts as nothing to cancel.
    if (!running || !running->cancel) return false;
    // Taken out first: the cancellation may finish the download before it returns.
    auto cancel = std::move(running->cancel);
    // With the record gone, a `finished` set off by the cancellation skips its own reset, and its
    // `done` may already start another install.
    running.reset();
    cancel();
    return true;
}

}  // namespace tarvelo

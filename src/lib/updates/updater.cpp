/*
 * Fetches the update manifest, checks the offered release's signature, downloads the archive into
 * a claimed folder and installs it once its bytes are verified too. A download begins by repeating
 * the check, so it works from a fresh manifest and goes on only if that still offers the requested
 * version. Network results arrive in callbacks, verification and installation run on the file
 * worker, and their result is delivered on the main thread. The callbacks hold the desktop by
 * reference, so it must outlive them; settings and offer are copied.
 */
#include "lib/updates/updater.hpp"

#include <fcntl.h>

#include <cerrno>
#include <charconv>
#include <memory>
#include <system_error>

#include "base/random.hpp"
#include "base/system_io.hpp"
#include "base/unique_fd.hpp"
#include "base/work_claim.hpp"
#include "program_build.hpp"
#include "update/minisign.hpp"
#include "update/update_files.hpp"

namespace tarvelo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUnavailable = "Обновление недоступно: нет сетевого клиента";
constexpr std::string_view kBadAnswer = "сервер обновлений прислал неверный ответ";
constexpr std::string_view kRequestFailed = "не удалось выполнить запрос к серверу обновлений";
constexpr const char* kDownloadLimitsVariable = "TARVELO_TEST_DOWNLOAD_LIMITS";

// A failed check as one reason the operator can act on, the client's own words after it; the page
// says that the check failed.
std::string check_failure_text(std::string_view reason, const std::string& detail) {
    std::string text(reason);
    if (!detail.empty()) text += " (" + detail + ")";
    return text;
}

// Every kind is named here, so that a kind added to the client is a build error until it is.
std::string_view check_failure_reason(platform::DownloadError::Kind kind) {
    using Kind = platform::DownloadError::Kind;
    switch (kind) {
        case Kind::no_network: return "нет подключения к сети";
        case Kind::not_found: return "сервер обновлений не найден";
        case Kind::no_answer: return "сервер обновлений не отвечает";
        case Kind::too_slow: return "сервер обновлений отвечает слишком медленно";
        case Kind::past_deadline: return "сервер обновлений не ответил вовремя";
        case Kind::bad_answer: return kBadAnswer;
        case Kind::too_large: return "сервер обновлений прислал слишком большой ответ";
        case Kind::failed: return kRequestFailed;
        case Kind::cancelled: return "проверка обновлений прервана";
    }
    return kRequestFailed;  // no kind of the list: a value the client never makes
}

void emit_progress(platform::Desktop& desktop, std::string_view kind, Json data) {
    Json payload = {{"event", kind}};
    // Null data leaves the key out altogether, so "Finished" goes out as {"event":"Finished"},
    // while "Started" without a known length carries an empty object.
    if (!data.is_null()) payload["data"] = std::move(data);
    desktop.emit(kUpdaterProgressEvent, payload.dump());
}

// Downloads of earlier updates that were cut short are of no use to anyone, unless another running
// copy of the program is still at one.
void remove_old_downloads(const fs::path& tmp) {
    remove_unclaimed_entries(tmp, [](const std::string& name) { return name.starts_with("update-"); });
}

// The signature's trusted comment is checked before anything is fetched: our key signed it, and it
// names the offered version, which is newer than the running one.
struct ReleaseSignature {
    update::MinisignKey key;
    update::MinisignSignature signature;
};

Expected<ReleaseSignature, std::string> check_release_signature(const update::UpdateOffer& offer,
                                                                const UpdaterSettings& settings) {
    auto key = update::read_configured_minisign_key(settings.public_key);
    if (!key) return unexpected(key.error());
    auto signature = update::read_minisign_signature(offer.signature);
    if (!signature) return unexpected(signature.error());
    // The comment must be proven signed before its text is used: the version read from it below
    // means nothing until then.
    if (auto signed_comment = update::verify_minisign_comment(*signature, *key); !signed_comment) {
        return unexpected(signed_comment.error());
    }
    // Ties the signature to this very offer: a genuine signature taken from another release passes
    // the step above but names a different version.
    if (auto bound = update::check_signed_version(signature->trusted_comment, offer.version, settings.running_version);
        !bound) {
        return unexpected(bound.error());
    }
    return ReleaseSignature{*key, std::move(*signature)};
}

// Blocking disk work, meant for a worker. The release check is repeated on the same offer because
// it also yields the key and signature that the file check needs.
Expected<void, std::string> verify_and_install(const fs::path& archive, const update::UpdateOffer& offer,
                                               const UpdaterSettings& settings, const fs::path& installed_dir) {
    auto release = check_release_signature(offer, settings);
    if (!release) return unexpected(release.error());
    // The checks so far cover only the comment, not the archive's bytes; this one does, and has to
    // pass before anything is unpacked.
    if (auto verified =
            update::verify_minisign_file(archive, release->signature, release->key, update::kUpdateArchiveLimit);
        !verified) {
        return verified;
    }
    return update::install_update(archive, installed_dir);
}

// Needs a desktop with an HTTP client, which the check before it has already established. Failures
// before the download call `done` at once in the caller's thread, a failed download calls it from
// the client's callback, and after an install attempt it runs on the main thread.
void install_offer(platform::Desktop& desktop, const UpdaterSettings& settings, const update::UpdateOffer& offer,
                   UpdateDone done) {
    auto data_dir = desktop.data_dir();
    if (!data_dir) return done(unexpected(data_dir.error()));
    const fs::path tmp = *data_dir / "tmp";
    std::error_code error;
    fs::create_directories(tmp, error);
    if (error) return done(unexpected("Не удалось создать папку для обновления: " + system_error_text(error)));
    remove_old_downloads(tmp);
    // The download lives in a folder of its own, held until the update is installed or given up.
    const fs::path work = tmp / ("update-" + random_uuid_v4());
    auto held = create_claimed_folder(work);
    if (!held) return done(unexpected("Не удалось создать папку для обновления: " + system_error_text(held.error())));
    // Shared with the callbacks, so the claim outlasts this function and other running copies
    // leave the folder alone during the download and the install.
    auto claim = std::make_shared<WorkClaim>(std::move(*held));
    const fs::path archive = work / "update.tar.gz";
    // O_EXCL fails if the name is already taken, even by a link, so the bytes go only into a file
    // created here; 0600 keeps it to the current user.
    auto file =
        std::make_shared<UniqueFd>(::open(archive.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!*file) {
        // Saved first, because removing the folder may overwrite errno before the message is
        // built.
        const int failure = errno;
        std::error_code ignored;
        fs::remove_all(work, ignored);
        return done(
            unexpected("Не удалось скачать обновление: не удалось создать файл: " + system_error_text(failure)));
    }
    platform::HttpClient::Progress progress;
    progress.started = [&desktop](std::optional<std::uint64_t> length) {
        emit_progress(desktop, "Started", length ? Json{{"contentLength", *length}} : Json::object());
    };
    progress.received = [&desktop](std::uint64_t chunk) {
        emit_progress(desktop, "Progress", Json{{"chunkLength", chunk}});
    };
    platform::DownloadRequest request{offer.url, {}, update::kUpdateArchiveLimit, settings.download_limits};
    // The client gets a bare descriptor; the `file` captured by the completion callback keeps it
    // open until the download ends.
    desktop.http_client()->download(
        request, file->get(), std::move(progress),
        [&desktop, settings, offer, work, archive, file, claim,
         done = std::move(done)](const Expected<void, platform::DownloadError>& downloaded) mutable {
            // Writing is over whatever the outcome, so the descriptor is closed before the folder
            // is removed or the archive is opened by its path.
            file->reset();
            if (!downloaded) {
                std::error_code ignored;
                fs::remove_all(work, ignored);
                return done(unexpected("Не удалось скачать обновление: " + downloaded.error().text));
            }
            // Marks the end of the download only; verification and installation are still to come,
            // and their outcome reaches the caller through `done`.
            emit_progress(desktop, "Finished", nullptr);
            const fs::path installed_dir = desktop.installed_program().parent_path();
            desktop.run_on_worker(platform::Worker::file_jobs, [&desktop, settings, offer, work, archive, claim,
                                                                installed_dir, done = std::move(done)]() mutable {
                auto installed = verify_and_install(archive, offer, settings, installed_dir);
                std::error_code ignored;
                // The folder goes before the claim is released: once unclaimed, its "update-" name
                // makes it fair game for the cleanup of another running copy.
                fs::remove_all(work, ignored);
                claim->release();
                desktop.run_on_main([installed = std::move(installed), done = std::move(done)] { done(installed); });
            });
        });
}

}  // namespace

UpdaterSettings app_updater_settings() {
    const config::ProgramBuild program = config::program_build();
    UpdaterSettings settings;
    settings.endpoint = std::string(program.service_origin) + "/downloads/latest.json";
    settings.public_key = std::string(program.update_key);
    settings.running_version = std::string(program.version);
    settings.allow_loopback_http = program.test_build;
    // The environment can alter the limits only in a test build; elsewhere the variable is not
    // even read.
    if (program.test_build) {
        settings.download_limits =
            lowered_transfer_limits(settings.download_limits, std::getenv(kDownloadLimitsVariable));
    }
    return settings;
}

// Expects two millisecond counts split by one space, the deadline first: "60000 5000" means 60 s
// and 5 s. If either is unusable neither applies, so "60000", "0 5000" and "60000 x" all return
// the limits unchanged.
platform::TransferLimits lowered_transfer_limits(platform::TransferLimits limits, const char* text) {
    if (!text) return limits;
    const std::string_view given(text);
    const std::size_t space = given.find(' ');
    if (space == std::string_view::npos) return limits;
    // Zero stands for unusable: empty text, overflow, or anything after the digits. "12a" parses
    // as 12 but stops short of the end, so it gives 0; a second space before the number fails as
    // well.
    auto number = [](std::string_view digits) -> std::uint64_t {
        std::uint64_t value = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return error == std::errc() && end == digits.data() + digits.size() ? value : 0;
    };
    const std::uint64_t deadline = number(given.substr(0, space));
    const std::uint64_t window = number(given.substr(space + 1));
    if (deadline == 0 || window == 0) return limits;
    // The smaller value wins: with a limit of 30 s, a given 60000 leaves it at 30 s and a given
    // 10000 brings it down to 10 s.
    limits.deadline = std::min(limits.deadline, std::chrono::milliseconds(deadline));
    limits.floor_window = std::min(limits.floor_window, std::chrono::milliseconds(window));
    return limits;
}

// `done` gets an error, an empty optional when there is nothing to offer, or an offer whose
// signature has been checked. It is called before this returns when the client is missing or the
// address is refused, and otherwise from the fetch callback.
void check_for_update(platform::Desktop& desktop, const UpdaterSettings& settings, UpdateCheckDone done) {
    platform::HttpClient* http = desktop.http_client();
    if (!http) return done(unexpected(std::string(kUnavailable)));
    // Checked before any request goes out; plain http on loopback passes only when the settings
    // allow it, which the program's own settings do only in a test build.
    if (!update::is_allowed_update_address(settings.endpoint, settings.allow_loopback_http)) {
        return done(unexpected("Адрес обновлений не https: " + settings.endpoint));
    }
    http->fetch_text(
        settings.endpoint, update::kManifestSizeLimit,
        [settings, done = std::move(done)](Expected<std::string, platform::DownloadError> text) {
            if (!text) {
                return done(unexpected(check_failure_text(check_failure_reason(text.error().kind), text.error().text)));
            }
            auto offer = update::read_update_manifest(*text, settings.running_version, settings.allow_loopback_http);
            if (!offer) return done(unexpected(check_failure_text(kBadAnswer, offer.error())));
            if (offer->has_value()) {
                // Only the verdict matters here, so the key and signature are dropped. An offer
                // that fails becomes an error, and the operator is not shown a version that the
                // install would later refuse.
                if (auto release = check_release_signature(**offer, settings); !release) {
                    return done(unexpected(release.error()));
                }
            }
            done(std::move(offer));
        });
}

void download_and_install_update(platform::Desktop& desktop, const UpdaterSettings& settings, std::string version,
                                 UpdateDone done) {
    check_for_update(desktop, settings,
                     [&desktop, settings, version = std::move(version),
                      done = std::move(done)](Expected<std::optional<update::UpdateOffer>, std::string> offer) mutable {
                         if (!offer) return done(unexpected(offer.error()));
                         if (!offer->has_value()) return done(unexpected(std::string("Нет доступного обновления")));
                         // The manifest may have changed since the version was shown: if 1.2.0 was
                         // requested and 1.3.0 is now offered, this ends with an error naming
                         // 1.3.0 and nothing is downloaded.
                         if ((*offer)->version != version) {
                             return done(unexpected("Предлагаемая версия изменилась: " + (*offer)->version));
                         }
                         install_offer(desktop, settings, **offer, std::move(done));
                     });
}

Json update_offer_json(const update::UpdateOffer& offer, const std::string& running_version) {
    return Json{
        {"version", offer.version}, {"currentVersion", running_version}, {"body", offer.notes}, {"date", offer.date}};
}

}  // namespace tarvelo

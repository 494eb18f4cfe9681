/*
 * Makes each call in a table from four kinds of caller and compares the reply with the one the row
 * expects, then checks the entries of the command table itself. rows() supplies the calls and
 * expectations, run() carries one call through a fake desktop until its queued work is done, and
 * check() compares the outcome. The desktop is new for each call, but the data folder is shared by
 * the whole test, so what one call stores is there for the next. A row's expectation therefore has
 * to hold whatever the rows before it left on disk.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "lib/dispatch/call_errors.hpp"
#include "support/page_call.hpp"
#include "support/temp_folder.hpp"

namespace tarvelo {
namespace {

using namespace testing;

// Error texts are compared for equality, so a change of wording in the guard has to be repeated
// here. Window commands answer with this text, browser panel commands with the next one, and the
// page facilities with call_errors::facility_refused.
const std::string kDenied = "Доступ запрещён: операция доступна только окну оператора";
const std::string kBrowserDenied = "Доступ запрещён: браузером управляет только окно оператора";

// What one caller gets back: a value matching `value` (a regular expression over the reply's
// JSON), or exactly the error text `error`.
struct Expect {
    // Exactly one of the two is set, which ok() and fails() ensure. check() looks at `error` first
    // and otherwise dereferences `value` without testing it, so an Expect with neither must not be
    // built.
    std::optional<std::string> value;
    std::optional<std::string> error;
};
// The pattern has to match the whole JSON text, not a part of it. A string reply includes its
// quotes, as in "[0-9a-f-]{36}", and literal braces, brackets and dots need a backslash, so an
// empty list is written \[\].
Expect ok(std::string pattern) { return {std::move(pattern), std::nullopt}; }
Expect fails(std::string text) { return {std::nullopt, std::move(text)}; }

// `args` is the raw JSON text handed to the call. The expectations are separate members so that
// the test can choose one through a pointer to member, and the aggregate order (operator, stage,
// browser view) is what the braces in rows() rely on.
struct Row {
    std::string command;
    std::string args;
    Expect from_operator;  // also from the operator page while a browser view sits inside it
    Expect from_stage;
    Expect from_browser_view;
};

// Every command of the table and of the pages' facilities, each against every kind of caller:
// the injected window or web view is taken first, then the arguments in their order, then the guard.
std::vector<Row> rows(const std::string& source) {
    // The path is put between the quotes without escaping, so it must contain no quote or
    // backslash, or the arguments would no longer be the intended JSON.
    const std::string import_args = R"({"sourcePath":")" + source + R"("})";
    // A browser view has no window to inject, so a command that needs one fails before its
    // arguments are read. import_media with {} gives this text to the view, while both pages are
    // told that sourcePath is wrong.
    auto window_missing = [](std::string_view command) { return fails(call_errors::no_window(command)); };
    // `key` is the first argument that fails in the command's own reading order, not in the order
    // of the JSON. browser_open without a height names `height` even though its blank url would be
    // refused too, because the url's content is judged only after every argument has been read.
    auto bad = [](std::string_view command, std::string_view key) {
        return fails(call_errors::invalid_argument(command, key));
    };
    // Facilities turn the stage away before reading arguments, unlike the other window commands.
    // fs_read_file with {} names `path` to the operator but answers the stage with this refusal,
    // whereas import_media with {} names sourcePath to both. A browser view still gets the missing
    // window text first.
    auto refused = [](std::string_view command) { return fails(call_errors::facility_refused(command)); };
    const std::string null = "null";
    // The release number comes from the project's VERSION file, as the program's own does.
    const std::string host_info = R"(\{"host_version":")" +
                                  std::regex_replace(TARVELO_VERSION, std::regex(R"(\.)"), R"(\.)") +
                                  R"(","sdk_version":"1\.0"\})";
    // Rows for one command usually come in pairs: one with a bad argument, to show that the
    // argument error wins over the guard, and one with good arguments, to show the guard itself.
    // Unknown arguments such as `extra` or `x` are ignored. The dialog commands expect null
    // because run() cancels their dialogs. No row installs a game or stores a program
    // successfully, which is why list_installed_games can expect an empty list and stored_program
    // null at any point in the run.
    return {
        {"host_info", "{}", ok(host_info), ok(host_info), ok(host_info)},
        {"system_info", "{}", ok(R"(\{"platform":"linux","arch":"x86_64","version":"linux"\})"),
         ok(R"(\{"platform":"linux","arch":"x86_64","version":"linux"\})"),
         ok(R"(\{"platform":"linux","arch":"x86_64","version":"linux"\})")},
        {"import_media", import_args, ok(R"(".*/media/clip\.mp4")"), fails(kDenied), window_missing("import_media")},
        {"import_media", "{}", bad("import_media", "sourcePath"), bad("import_media", "sourcePath"),
         window_missing("import_media")},
        {"import_media", R"({"sourcePath":7})", bad("import_media", "sourcePath"), bad("import_media", "sourcePath"),
         window_missing("import_media")},
        {"get_device_uid", R"({"extra":1})", ok(R"("[0-9a-f-]{36}")"), fails(kDenied),
         window_missing("get_device_uid")},
        {"machine_info", R"({"x":1})",
         ok(R"(\{"gpu_renderer":"","gpu_vendor":"","memory_mb":[1-9][0-9]*,"console_memory_mb":null\})"),
         fails(kDenied), window_missing("machine_info")},
        {"storage_repairs", "{}", ok(R"(\[\])"), fails(kDenied), window_missing("storage_repairs")},
        {"stored_program", "{}", ok(null), fails(kDenied), window_missing("stored_program")},
        {"page_storage_held", R"({"holds":false})", ok(R"(\{"held":false,"error":null\})"), fails(kDenied),
         window_missing("page_storage_held")},
        {"page_storage_held", R"({"holds":"yes"})", bad("page_storage_held", "holds"),
         bad("page_storage_held", "holds"), window_missing("page_storage_held")},
        {"is_stage_open", "{}", ok("false"), ok("false"), ok("false")},
        {"close_stage_window", "{}", ok(null), ok(null), ok(null)},
        {"open_stage_window", "{}", ok(null), ok(null), ok(null)},
        {"reload_stage_window", "{}", ok(null), fails(kDenied), window_missing("reload_stage_window")},
        {"save_export_file", R"({"filename":"a.csv","dataB64":"","filterName":null})", ok(null), fails(kDenied),
         window_missing("save_export_file")},
        {"save_export_file", R"({"filename":"a.csv"})", bad("save_export_file", "dataB64"),
         bad("save_export_file", "dataB64"), window_missing("save_export_file")},
        {"save_export_file", R"({"dataB64":"","filename":"a.csv","filterExt":1})", bad("save_export_file", "filterExt"),
         bad("save_export_file", "filterExt"), window_missing("save_export_file")},
        {"dialog_open", R"({"multiple":true,"filters":[{"name":"Видео","extensions":["mp4"]}]})", ok(null),
         refused("dialog_open"), window_missing("dialog_open")},
        {"dialog_open", R"({"multiple":true,"filters":[{"name":"Видео"}]})", bad("dialog_open", "filters"),
         refused("dialog_open"), window_missing("dialog_open")},
        {"fs_read_file", "{}", bad("fs_read_file", "path"), refused("fs_read_file"), window_missing("fs_read_file")},
        {"process_restart", "{}", ok(null), refused("process_restart"), window_missing("process_restart")},
        {"updater_check", "{}", fails("Обновление недоступно: нет сетевого клиента"), refused("updater_check"),
         window_missing("updater_check")},
        {"updater_download_and_install", "{}", bad("updater_download_and_install", "version"),
         refused("updater_download_and_install"), window_missing("updater_download_and_install")},
        {"updater_download_and_install", R"({"version":"0.9.0"})", fails("Обновление недоступно: нет сетевого клиента"),
         refused("updater_download_and_install"), window_missing("updater_download_and_install")},
        {"updater_release", "{}", ok(null), refused("updater_release"), window_missing("updater_release")},

        // Game packages: the calling window first, then the arguments, then the operator guard.
        {"install_game", "{}", bad("install_game", "pkgPath"), bad("install_game", "pkgPath"),
         window_missing("install_game")},
        {"install_game", R"({"pkgPath":")" + source + R"("})", fails("Пакет пуст или имеет неизвестный формат"),
         fails(kDenied), window_missing("install_game")},
        {"install_downloaded_package", R"({"dataB64":5})", bad("install_downloaded_package", "dataB64"),
         bad("install_downloaded_package", "dataB64"), window_missing("install_downloaded_package")},
        {"install_from_store", R"({"gameId":"com.example.quiz","apiBase":"https://x"})",
         bad("install_from_store", "token"), bad("install_from_store", "token"), window_missing("install_from_store")},
        {"install_from_store",
         R"({"gameId":"com.example.quiz","apiBase":"https://elsewhere.example/api/v1","token":"t"})",
         fails("Магазин недоступен по адресу «https://elsewhere.example/api/v1»"), fails(kDenied),
         window_missing("install_from_store")},
        {"cancel_store_install", "{}", ok("false"), fails(kDenied), window_missing("cancel_store_install")},
        // Every app window frames games; no game has an origin without a running program.
        {"game_origin", "{}", bad("game_origin", "gameId"), bad("game_origin", "gameId"), bad("game_origin", "gameId")},
        {"game_origin", R"({"gameId":"com.example.quiz"})", fails("Игра не установлена"), fails("Игра не установлена"),
         fails("Игра не установлена")},
        {"list_installed_games", R"({"x":1})", ok(R"(\[\])"), fails(kDenied), window_missing("list_installed_games")},
        {"uninstall_game", R"({"gameId":"com.example.quiz"})", fails("Игра «com.example.quiz» не установлена"),
         fails(kDenied), window_missing("uninstall_game")},
        {"uninstall_game", R"({"gameId":null})", bad("uninstall_game", "gameId"), bad("uninstall_game", "gameId"),
         window_missing("uninstall_game")},
        {"verify_package_sha256", R"({"path":"/no/such.tvpk"})", bad("verify_package_sha256", "expectedHex"),
         bad("verify_package_sha256", "expectedHex"), window_missing("verify_package_sha256")},
        {"verify_package_sha256", R"({"path":"/no/such.tvpk","expectedHex":"00"})",
         fails("Файл пакета не найден: /no/such.tvpk"), fails(kDenied), window_missing("verify_package_sha256")},

        // Browser panels: the calling web view is always known, so the browser guard answers a
        // child view too, after the arguments.
        {"browser_url", "{}", bad("browser_url", "parent"), bad("browser_url", "parent"), bad("browser_url", "parent")},
        {"browser_url", R"({"parent":"operator"})", ok(null), fails(kBrowserDenied), fails(kBrowserDenied)},
        {"browser_url", R"({"parent":"side"})", fails("Неизвестное окно для браузера: side"), fails(kBrowserDenied),
         fails(kBrowserDenied)},
        {"browser_probe", R"({"parent":"stage"})", ok(null), fails(kBrowserDenied), fails(kBrowserDenied)},
        {"browser_open", R"({"parent":"operator","url":"  ","x":0,"y":0,"width":10})", bad("browser_open", "height"),
         bad("browser_open", "height"), bad("browser_open", "height")},
        {"browser_open", R"({"parent":"operator","url":"  ","x":0,"y":0,"width":10,"height":10})",
         fails("Пустой адрес"), fails(kBrowserDenied), fails(kBrowserDenied)},
        {"browser_navigate", R"({"parent":"operator","url":"ftp://x"})",
         fails("Схема «ftp» не поддерживается браузером"), fails(kBrowserDenied), fails(kBrowserDenied)},
        {"browser_action", R"({"parent":"operator","action":"fly"})", fails("Неизвестное действие браузера: fly"),
         fails(kBrowserDenied), fails(kBrowserDenied)},
        {"browser_visible", R"({"parent":"operator","visible":1})", bad("browser_visible", "visible"),
         bad("browser_visible", "visible"), bad("browser_visible", "visible")},
        {"browser_bounds", R"({"parent":"stage","x":"1","y":0,"width":1,"height":1})", bad("browser_bounds", "x"),
         bad("browser_bounds", "x"), bad("browser_bounds", "x")},
        {"browser_bounds", R"({"parent":"stage","x":1,"y":0,"width":1,"height":1})", ok(null), fails(kBrowserDenied),
         fails(kBrowserDenied)},
        {"browser_close", R"({"parent":"operator"})", ok(null), fails(kBrowserDenied), fails(kBrowserDenied)},
        {"browser_audio", R"({"parent":"operator","volume":2,"muted":false})", ok(null), fails(kBrowserDenied),
         fails(kBrowserDenied)},
        {"browser_scroll_set", R"({"parent":"operator","rx":0.5})", bad("browser_scroll_set", "ry"),
         bad("browser_scroll_set", "ry"), bad("browser_scroll_set", "ry")},
    };
}

// Runs one call to its end; a dialog it opens is cancelled, as the operator might.
PageAnswer run(FakeDesktop& desktop, const Row& row, const platform::Caller& caller) {
    // The reply object is shared with the running call and filled in as work is drained, so its
    // fields are read only at the end.
    auto reply = start_call(desktop, row.command, row.args, caller);
    desktop.drain();
    // An empty optional stands for a cancelled dialog; an empty list of paths would be a different
    // answer. The lists are cleared afterwards so that no dialog stays recorded as open.
    for (auto& dialog : desktop.save_dialogs) dialog.answer(std::optional<std::filesystem::path>());
    for (auto& dialog : desktop.open_dialogs) dialog.answer(std::optional<std::vector<std::filesystem::path>>());
    desktop.save_dialogs.clear();
    desktop.open_dialogs.clear();
    // Work queued by the dialog answers has to run before the reply is read. There is one round of
    // answers only, so a command that opened a second dialog here would be left waiting.
    desktop.drain();
    return {reply->value, reply->error, reply->answers};
}

void check(const PageAnswer& answer, const Expect& expect, const std::string& context) {
    // Zero means the call was never answered, which would leave a page waiting, and two means that
    // it was answered twice.
    EXPECT_EQ(answer.answers, 1) << context;
    if (expect.error) {
        EXPECT_EQ(answer.error, expect.error) << context;
        EXPECT_FALSE(answer.value) << context;
    } else {
        // ASSERT leaves check() alone, not the test, so the remaining rows still run. It has to
        // come before the next line, which dereferences the value.
        ASSERT_TRUE(answer.value) << context << " failed with " << answer.error.value_or("");
        EXPECT_TRUE(std::regex_match(*answer.value, std::regex(*expect.value))) << context << ": " << *answer.value;
    }
}

TEST(CommandTable, EveryCommandAgainstEveryCaller) {
    TempFolder folder;
    // Serves both as media to import and as a file that is not a package for install_game. It lies
    // outside the data folder and must survive an import, since both operator callers import it
    // and expect the same name, clip.mp4, each time.
    const auto source = folder.write("picked/clip.mp4", "video bytes");
    const struct {
        const char* name;
        platform::Caller caller;
        // Points at the Row column to compare with. Both operator callers share from_operator,
        // which proves that a browser view inside the operator page changes none of its rights.
        Expect Row::*expect;
    } callers[] = {
        {"operator page", kOperatorPage, &Row::from_operator},
        {"stage page", kStagePage, &Row::from_stage},
        {"operator page holding a browser view", kOperatorPageWithBrowser, &Row::from_operator},
        {"browser view", kBrowserView, &Row::from_browser_view},
    };
    for (const auto& row : rows(source.string())) {
        for (const auto& who : callers) {
            // A new desktop for each call keeps the windows, dialogs and calls it records from
            // being counted against the next caller.
            FakeDesktop desktop;
            desktop.data_folder = folder.path() / "data";
            const PageAnswer answer = run(desktop, row, who.caller);
            check(answer, row.*(who.expect), row.command + " " + row.args + " from the " + who.name);
            // A refused call touches nothing: no window, no dialog, no restart.
            if (answer.error) {
                EXPECT_TRUE(desktop.created.empty()) << row.command;
                EXPECT_TRUE(desktop.calls.empty()) << row.command;
            }
        }
    }
}

// A row's reader matches how it runs: a row that answers later hands back a body that keeps the
// call, the others a body that gives its outcome back. A mismatch would only show when a page calls.
TEST(CommandTable, EveryRowHasTheReaderOfItsKindAndAUniqueName) {
    std::set<std::string_view> names;
    for (const Command& command : command_table()) {
        // insert() reports false in `second` when the name is already in the set, so a duplicate
        // is named in the failure.
        EXPECT_TRUE(names.insert(command.name).second) << command.name;
        const bool later = command.runs == Runs::later;
        // The casts ask whether a reader is set. Taken together, the two checks demand exactly one
        // reader for each row: read_later when it runs later, read otherwise.
        EXPECT_EQ(static_cast<bool>(command.read_later), later) << command.name;
        EXPECT_EQ(static_cast<bool>(command.read), !later) << command.name;
    }
}

}  // namespace
}  // namespace tarvelo

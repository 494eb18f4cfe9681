#include "platform/gtk/app_downloads.hpp"

#include <glib/gstdio.h>

#include <filesystem>
#include <string_view>

#include "platform/download_names.hpp"

namespace tarvelo::platform::gtk {

namespace {

constexpr const char* kReservedKey = "tarvelo-reserved-path";

std::filesystem::path downloads_folder() {
    if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return folder;
    return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

// WebKit would otherwise save under the suggested name and fail once that name is taken.
gboolean decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    auto reserved = reserve_download_path(downloads_folder(), safe_download_name(suggested ? suggested : ""));
    if (!reserved) {
        webkit_download_cancel(download);
        return TRUE;
    }
    g_object_set_data_full(G_OBJECT(download), kReservedKey, g_strdup(reserved->c_str()), g_free);
    // The empty file is ours: it holds the name until the data arrives.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, reserved->c_str());
    return TRUE;
}

// A failed or cancelled download leaves no empty file behind under the name it held.
void forget_reserved(WebKitDownload* download, GError*, gpointer) {
    const auto* path = static_cast<const char*>(g_object_get_data(G_OBJECT(download), kReservedKey));
    if (path) g_remove(path);
}

}  // namespace

void route_app_downloads(WebKitWebContext* context, const std::string& app_origin) {
    auto* prefix = new std::string("blob:" + app_origin);
    g_signal_connect_data(
        context, "download-started", G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer data) {
            const auto& own = *static_cast<const std::string*>(data);
            const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
            if (!uri || std::string_view(uri).rfind(own, 0) != 0) {
                webkit_download_cancel(download);
                return;
            }
            g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination), nullptr);
            g_signal_connect(download, "failed", G_CALLBACK(forget_reserved), nullptr);
        }),
        prefix, [](gpointer data, GClosure*) { delete static_cast<std::string*>(data); }, GConnectFlags{});
}

}  // namespace tarvelo::platform::gtk

// Loaded by WebKit into every web process of the app's pages (never the browser panels'): it lets
// the program find the process of each page, which WebKitGTK does not name (platform/page_process.hpp).
#include <sys/mman.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdio>
#include <string>

#include "platform/page_process.hpp"

namespace {

// The process's mark: made once, held open until the process ends.
tarvelo::platform::PageMark mark;

std::string random_token() {
    std::string token;
    for (int n = 0; n < 4; ++n) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", g_random_int());
        token += part;
    }
    return token;
}

void tell_view(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    if (mark.fd < 0) return;
    WebKitUserMessage* message = webkit_user_message_new(std::string(tarvelo::platform::kPageMarkMessage).c_str(),
                                                         g_variant_new("(si)", mark.name.c_str(), mark.fd));
    webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    mark.name = std::string(tarvelo::platform::kPageMarkPrefix) + random_token();
    mark.fd = memfd_create(mark.name.c_str(), MFD_CLOEXEC);
    g_signal_connect(extension, "page-created", G_CALLBACK(tell_view), nullptr);
}

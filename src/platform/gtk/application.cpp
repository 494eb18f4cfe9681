#include <gtk/gtk.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/application.hpp"
#include "platform/gtk/gtk_desktop.hpp"
#include "platform/gtk/webkit_quirks.hpp"

namespace tarvelo::platform {

struct ApplicationBuilder::Registrations {
    std::vector<gtk::SchemeRegistration> schemes;
    CommandHandler on_command;
    EventWatch on_event;
};

ApplicationBuilder::ApplicationBuilder() : registrations_(new Registrations) {}

ApplicationBuilder::~ApplicationBuilder() { delete registrations_; }

void ApplicationBuilder::register_scheme(std::string scheme, SchemeHandler handler) {
    registrations_->schemes.push_back({std::move(scheme), std::move(handler)});
}

void ApplicationBuilder::set_command_handler(CommandHandler handler) {
    registrations_->on_command = std::move(handler);
}

void ApplicationBuilder::set_event_watch(EventWatch watch) { registrations_->on_event = std::move(watch); }

namespace {

void set_default_icons(const std::vector<std::string_view>& pngs) {
    GList* icons = nullptr;
    for (std::string_view png : pngs) {
        gtk::GObjectPtr<GInputStream> stream(
            g_memory_input_stream_new_from_data(png.data(), static_cast<gssize>(png.size()), nullptr));
        if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(stream.get(), nullptr, nullptr)) {
            icons = g_list_append(icons, pixbuf);
        }
    }
    gtk_window_set_default_icon_list(icons);
    g_list_free_full(icons, g_object_unref);
}

// The names GLib and GDK hand to the desktop: the application's name titles windows that have
// none of their own (the file dialogs), the program's name and class make the window class.
void name_application(const AppIdentity& identity) {
    g_set_prgname(identity.program_name.c_str());
    g_set_application_name(identity.name.c_str());
    gdk_set_program_class(identity.name.c_str());
}

}  // namespace

int ApplicationBuilder::run(AppContext context) {
    name_application(context.identity);
    gtk::spare_missing_session_bus_lookups();
    gtk::share_few_heaps_in_web_processes();
    // The program reads no arguments, so GTK is given none either.
    if (!gtk_init_check(nullptr, nullptr)) throw StartError("cannot open the display");
    set_default_icons(context.icon_pngs);
    const std::string program_name = context.identity.program_name;
    int status = 0;
    bool again = false;
    std::filesystem::path program;
    {
        gtk::GtkDesktop desktop(std::move(context), std::move(registrations_->on_command),
                                std::move(registrations_->on_event), std::move(registrations_->schemes));
        status = desktop.run();
        again = desktop.restart_requested();
        program = desktop.installed_program();
    }
    if (again) {
        // The program reads no arguments, so starting its file anew is the whole restart. The file,
        // not the running image: after an update the path holds the new program.
        ::execl(program.c_str(), program_name.c_str(), static_cast<char*>(nullptr));
        throw StartError("cannot restart: " + std::string(std::strerror(errno)));
    }
    return status;
}

}  // namespace tarvelo::platform

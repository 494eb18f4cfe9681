/*
 * Shows native save and open choosers without blocking and reports the outcome through a callback.
 * Each method configures a chooser, stores how to read its choice, and hands everything to
 * PendingDialog, which lives until the response signal. The answer has three forms: a choice, an
 * empty optional when the user did not accept, or an error text when the choice has no local path.
 */
#include <gtk/gtk.h>

#include "platform/file_filters.hpp"
#include "platform/gtk/gtk_desktop.hpp"

namespace tarvelo::platform::gtk {

namespace {

void add_filter(GtkFileChooser* chooser, const FileFilter& filter) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();  // floating: the chooser takes it
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
        // The patterns add up within one filter: a file is shown when it matches at least one of
        // them.
        gtk_file_filter_add_pattern(gtk_filter, any_case_extension_glob(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);
}

// One open native dialog; it owns itself until the user answers.
template <typename Answer>
struct PendingDialog {
    GObjectPtr<GtkFileChooserNative> dialog;
    std::function<void(Answer)> done;
    std::function<Answer(GtkFileChooser*)> read_choice;
    gulong handler = 0;

    static void show(std::unique_ptr<PendingDialog> pending) {
        GtkNativeDialog* native = GTK_NATIVE_DIALOG(pending->dialog.get());
        // From here the signal handler is the only owner, so the object must stay allocated after
        // this function returns.
        PendingDialog* self = pending.release();
        self->handler = g_signal_connect(
            native, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                // Takes ownership back, so the dialog and both callbacks are freed when the
                // handler returns.
                std::unique_ptr<PendingDialog> me(static_cast<PendingDialog*>(data));
                // The handler's data dies with this call; a further response must not reach it.
                g_signal_handler_disconnect(dialog, me->handler);
                // The choice is read while the chooser still exists. A response other than accept,
                // such as cancel or closing the window, gives an empty optional, which is not an
                // error.
                Answer answer =
                    response == GTK_RESPONSE_ACCEPT ? me->read_choice(GTK_FILE_CHOOSER(dialog)) : Answer(std::nullopt);
                me->done(std::move(answer));
            }),
            self);
        gtk_native_dialog_show(native);
    }
};

constexpr const char* kNotALocalFile = "выбранное место не является файлом на этом компьютере";

}  // namespace

std::optional<std::filesystem::path> GtkDesktop::downloads_dir() const {
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    // GLib returns null when no download folder is configured for the user.
    if (!folder) return std::nullopt;
    return std::filesystem::path(folder);
}

void GtkDesktop::show_save_dialog(const SaveDialogOptions& options, std::function<void(SaveDialogAnswer)> done) {
    auto pending = std::make_unique<PendingDialog<SaveDialogAnswer>>();
    pending->dialog.reset(gtk_file_chooser_native_new(context_.identity.name.c_str(), nullptr,
                                                      GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr));
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(pending->dialog.get());
    // The chooser itself asks before an existing file is taken, so the callback gets the path
    // without a further question.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (options.folder) gtk_file_chooser_set_current_folder(chooser, options.folder->c_str());
    gtk_file_chooser_set_current_name(chooser, options.file_name.c_str());
    if (options.filter) add_filter(chooser, *options.filter);
    pending->done = std::move(done);
    pending->read_choice = [](GtkFileChooser* chooser) -> SaveDialogAnswer {
        char* name = gtk_file_chooser_get_filename(chooser);
        // Accepted, yet without a local path, as with a remote location: an error, kept apart from
        // a cancel.
        if (!name) return unexpected(std::string(kNotALocalFile));
        std::filesystem::path path(name);
        g_free(name);
        return std::optional(path);
    };
    PendingDialog<SaveDialogAnswer>::show(std::move(pending));
}

void GtkDesktop::show_open_dialog(const OpenDialogOptions& options, std::function<void(OpenDialogAnswer)> done) {
    auto pending = std::make_unique<PendingDialog<OpenDialogAnswer>>();
    pending->dialog.reset(gtk_file_chooser_native_new(context_.identity.name.c_str(), nullptr,
                                                      GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr));
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(pending->dialog.get());
    gtk_file_chooser_set_select_multiple(chooser, options.multiple);
    for (const auto& filter : options.filters) add_filter(chooser, filter);
    pending->done = std::move(done);
    pending->read_choice = [](GtkFileChooser* chooser) -> OpenDialogAnswer {
        std::vector<std::filesystem::path> paths;
        GSList* names = gtk_file_chooser_get_filenames(chooser);
        // Each path copies its string, so the list and its strings can be freed right after the
        // loop.
        for (GSList* item = names; item; item = item->next) paths.emplace_back(static_cast<char*>(item->data));
        g_slist_free_full(names, g_free);
        // GTK leaves out choices without a local path. Of two files with one remote, the other is
        // still returned; the error comes only when none is left.
        if (paths.empty()) return unexpected(std::string(kNotALocalFile));
        return std::optional(paths);
    };
    PendingDialog<OpenDialogAnswer>::show(std::move(pending));
}

}  // namespace tarvelo::platform::gtk

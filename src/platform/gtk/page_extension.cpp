/*
 * Puts the extension library embedded in the program on disk, unless an identical copy is already
 * there, and then points the web context at its folder.
 */
#include "platform/gtk/page_extension.hpp"

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/whole_file.hpp"

// These two symbols bound the embedded library, so its length is the end address minus the begin
// address.
extern "C" const char tarvelo_page_extension_begin[];
extern "C" const char tarvelo_page_extension_end[];

namespace tarvelo::platform::gtk {

namespace {

bool holds(const std::filesystem::path& file, std::string_view bytes) {
    std::error_code error;
    // Comparing sizes first rejects a missing file, or one of another length, without reading it.
    if (std::filesystem::file_size(file, error) != bytes.size() || error) return false;
    std::ifstream in(file, std::ios::binary);
    std::string held(bytes.size(), '\0');
    in.read(held.data(), static_cast<std::streamsize>(held.size()));
    // A short read leaves the stream failed, which counts as a difference and leads to a rewrite.
    return in && held == bytes;
}

}  // namespace

void load_page_mark_extension(WebKitWebContext* context, const std::filesystem::path& folder) {
    const std::string_view bytes(tarvelo_page_extension_begin,
                                 static_cast<std::size_t>(tarvelo_page_extension_end - tarvelo_page_extension_begin));
    const std::filesystem::path file = folder / "libtarvelo-page-mark.so";
    // A web process that loaded an earlier build keeps its own copy: the file is replaced, never
    // written over.
    if (!holds(file, bytes) && !write_whole_file(file, bytes)) {
        std::fprintf(stderr,
                     "tarvelo: the page-mark extension could not be written to %s; the pages' processes "
                     "will not be known\n",
                     folder.c_str());
        return;
    }
    webkit_web_context_set_web_extensions_directory(context, folder.c_str());
}

}  // namespace tarvelo::platform::gtk

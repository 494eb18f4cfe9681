#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/dispatch/dispatcher.hpp"

namespace tarvelo {

// The name offered in the save dialog: path separators dropped, so that a page cannot point the
// dialog at another folder than the one it starts in.
std::string offered_file_name(std::string_view filename);

// The body of "save_export_file": decodes the bytes, asks the operator where to save them and
// writes them there whole. Answers the chosen path, or null when the operator cancels. Decoding
// and writing run on the file worker; the dialog waits on the event loop, which keeps serving.
struct ExportRequest {
    std::string filename;
    std::string data_b64;
    std::optional<std::string> filter_name;
    std::optional<std::string> filter_ext;
};
ExportRequest read_export_request(const CommandArgs& args);
void save_export_file(const CallPtr& call, ExportRequest request);

}  // namespace tarvelo

#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::platform {

// Every page of the app lives below this address; the operator and stage web views show nothing else.
inline constexpr std::string_view kAppPagesBase = "tarvelo://localhost/";

// Whether `address` is one of the app's own pages.
bool is_app_page(std::string_view address);

// Where the app's own web views may go. WebKit asks about a navigation before its request leaves
// without telling which frame it is for, and asks again, naming the top frame, when the answer
// arrives; so the first question admits everything a frame of the app's pages may load and the
// second keeps the top frame on the app's pages.
class NavigationPolicy {
public:
    // `frame_origins`: origins such as "tvpk://localhost" or "http://127.0.0.1:4002" that the
    // pages show in frames (the games).
    explicit NavigationPolicy(std::vector<std::string> frame_origins);
    // Origins that come and go while the program runs (a game installed or removed), asked anew
    // for every request.
    explicit NavigationPolicy(std::function<std::vector<std::string>()> frame_origins);

    // Before any request leaves: the app's pages, object addresses the pages made (a download they
    // start) and the frame origins; nothing else anywhere.
    bool admits_request(std::string_view address) const;
    // When the top frame's answer arrives: the app's pages alone.
    static bool admits_top_frame(std::string_view address) { return is_app_page(address); }
    // When the answer of any other frame arrives: anything but a page of the app's scheme, whatever
    // its host. The app frames none of its own pages, and a game's frame that held the console
    // would read the program and the media from the storage it shares with the real one.
    static bool admits_frame(std::string_view address);

private:
    std::function<std::vector<std::string>()> frame_origins_;
};

}  // namespace tarvelo::platform

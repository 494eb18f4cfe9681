/*
 * Answers a game origin request through serve_game_file, looking up the data folder anew each
 * time.
 */
#include "lib/game_origin.hpp"

#include "lib/data_dir.hpp"
#include "lib/game_scheme.hpp"

namespace tarvelo {

platform::HttpResponse serve_game_origin(const platform::HttpRequest& request) {
    return serve_game_file(request, app_data_dir());
}

}  // namespace tarvelo

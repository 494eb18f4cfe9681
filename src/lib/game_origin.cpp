#include "lib/game_origin.hpp"

namespace tarvelo {

// Until installed games are served, every game address is unknown.
platform::HttpResponse serve_game_origin(const platform::HttpRequest&) {
    return {404, "text/plain; charset=utf-8", {}, "Игра или файл не найдены"};
}

}  // namespace tarvelo

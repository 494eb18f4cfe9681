#include "lib/games/game_origins.hpp"

#include <algorithm>
#include <system_error>

#include "base/random.hpp"
#include "lib/games/game_origin.hpp"
#include "lib/games/game_scheme.hpp"

namespace tarvelo {

namespace {

// Listeners started with the program at most, whatever lies in the games folder: a listener is an
// idle thread and a socket, and a folder full of leftovers must not start thousands. Games beyond
// it take the spares started as others are taken.
constexpr std::size_t kMaxListenersAtStart = 256;

// The game an origin serves: none while it is a spare. Read on the server's threads.
class OwnGame {
public:
    std::string get() const {
        std::lock_guard lock(mutex_);
        return game_;
    }
    void set(std::string game) {
        std::lock_guard lock(mutex_);
        game_ = std::move(game);
    }

private:
    mutable std::mutex mutex_;
    std::string game_;
};

}  // namespace

struct GameOrigins::Listener {
    std::shared_ptr<OwnGame> game = std::make_shared<OwnGame>();
    std::unique_ptr<platform::LoopbackServer> server;
};

GameOrigins::GameOrigins(Settings settings) : settings_(std::move(settings)), secret_(random_hex(16)) {
    std::size_t count = settings_.spares;
    if (auto games = games_dir(settings_.data_dir())) {
        std::error_code error;
        for (auto it = std::filesystem::directory_iterator(*games, error);
             !error && it != decltype(it)() && count < kMaxListenersAtStart; it.increment(error)) {
            ++count;
        }
    }
    for (std::size_t i = 0; i < std::min(count, kMaxListenersAtStart); ++i) spares_.push_back(start_listener());
}

GameOrigins::~GameOrigins() = default;

std::unique_ptr<GameOrigins::Listener> GameOrigins::start_listener() {
    auto listener = std::make_unique<Listener>();
    listener->server = std::make_unique<platform::LoopbackServer>(platform::LoopbackOptions{
        secret_, settings_.page_origins,
        [game = listener->game, key = settings_.key,
         data_dir = settings_.data_dir](const platform::HttpRequest& request) {
            const std::string own = game->get();
            return own.empty() ? game_not_found() : serve_game_origin(request, key, own, data_dir());
        },
        true});
    return listener;
}

bool GameOrigins::installed(std::string_view game_id) const {
    auto games = games_dir(settings_.data_dir());
    return games && open_game_file(*games, game_id, "manifest.json").has_value();
}

std::vector<std::string> GameOrigins::origins() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [id, listener] : taken_) out.push_back(listener->server->origin());
    for (const auto& listener : spares_) out.push_back(listener->server->origin());
    return out;
}

std::optional<std::string> GameOrigins::game_base(std::string_view game_id) {
    if (!installed(game_id)) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto it = taken_.find(game_id);
    if (it == taken_.end()) {
        if (spares_.empty()) spares_.push_back(start_listener());
        std::unique_ptr<Listener> listener = std::move(spares_.front());
        spares_.erase(spares_.begin());
        listener->game->set(std::string(game_id));
        it = taken_.emplace(std::string(game_id), std::move(listener)).first;
        // A new spare stands ready for the pages served from now on. A page open since before
        // more installations than it knew spares names no origin for the newest game: its policy
        // refuses the frame until the page is loaded again.
        try {
            spares_.push_back(start_listener());
        } catch (const std::system_error&) {
            // The next game to come starts one itself.
        }
    }
    return it->second->server->base() + "/" + game_token(settings_.key, game_id) + "/" + std::string(game_id);
}

void GameOrigins::release(std::string_view game_id) {
    std::unique_ptr<Listener> closing;
    {
        std::lock_guard lock(mutex_);
        auto it = taken_.find(game_id);
        if (it == taken_.end()) return;
        closing = std::move(it->second);
        taken_.erase(it);
    }
    // Joins the listener's threads outside the lock: the pages' lookups go on meanwhile.
    closing.reset();
}

}  // namespace tarvelo

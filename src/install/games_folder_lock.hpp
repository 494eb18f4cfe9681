#pragma once

#include <shared_mutex>

namespace tarvelo::install {

// The installed games' folder as its readers see it. Installations and removals run on one worker
// while the games list reads the folder on another: each change a reader could catch half done (a
// version swapped in by two renames, a game's files removed one by one, what a killed run left put
// right) is made holding this alone, and the list holds it shared, so that it finds every game as
// it was before the change or after it, never between.
inline std::shared_mutex& games_folder_lock() {
    static std::shared_mutex lock;
    return lock;
}

}  // namespace tarvelo::install

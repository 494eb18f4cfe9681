/*
 * Returns the application's own exit status, or prints a startup failure or other standard
 * exception to stderr and returns 101.
 */
#include <cstdio>

#include "lib/app/startup.hpp"
#include "platform/application.hpp"

int main() {
    try {
        return tarvelo::run();
    } catch (const tarvelo::StartupFailure& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "error while running Tarvelo: %s\n", failure.what());
    }
    return 101;
}

#include "platform/session_bus.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "support/temp_folder.hpp"

namespace tarvelo::platform {
namespace {

using testing::TempFolder;

// A listening socket where a session's bus keeps its own.
class BusSocket {
public:
    explicit BusSocket(const std::filesystem::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    }
    ~BusSocket() { ::close(fd_); }
    BusSocket(const BusSocket&) = delete;
    BusSocket& operator=(const BusSocket&) = delete;

private:
    int fd_;
};

TEST(SessionBus, GivesAFailingAddressOnlyWhereNoWayFindsABus) {
    TempFolder with_bus;
    const BusSocket socket(with_bus.path() / "bus");
    TempFolder with_file;
    with_file.write("bus", "not a socket");
    TempFolder empty;

    const std::optional<std::string> none;
    const std::optional<std::string> failing = "unix:path=/dev/null";
    const struct {
        SessionBusClues clues;
        std::optional<std::string> expected;
    } cases[] = {
        {{"unix:path=/run/user/1000/bus", {}, false}, none},
        {{"", with_bus.path(), false}, none},
        {{"", {}, true}, none},
        {{"", empty.path(), true}, none},
        {{"", with_file.path(), false}, failing},
        {{"", empty.path(), false}, failing},
        {{"", {}, false}, failing},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(address_for_missing_session_bus(item.clues), item.expected)
            << item.clues.address << " | " << item.clues.runtime_dir << " | " << item.clues.launcher_installed;
    }
}

}  // namespace
}  // namespace tarvelo::platform

#include "lib/stage/host_info.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_desktop.hpp"
#include "support/temp_folder.hpp"

namespace tarvelo {
namespace {

using namespace tarvelo::testing;

void process(TempFolder& proc, long pid, long parent, const std::string& name, const std::string& rss_kib) {
    proc.write(std::to_string(pid) + "/stat",
               std::to_string(pid) + " (" + name + ") S " + std::to_string(parent) + " 1 1 0");
    proc.write(std::to_string(pid) + "/status", "Name:\t" + name + "\nVmRSS:\t  " + rss_kib + " kB\n");
}

// The console's memory is its own page's process: a stage or a browser panel that opens beside it
// starts processes of its own, and the reading stays what the console holds.
TEST(MachineInfo, ReadsTheConsolesOwnProcessAlone) {
    TempFolder proc;
    FakeDesktop desktop;
    proc.write("meminfo", "MemTotal: 8388608 kB\n");
    process(proc, 100, 1, "tarvelo", "50000");
    process(proc, 101, 100, "WebKitWebProcess", "307200");
    EXPECT_EQ(machine_info_cmd(desktop, proc.path())["console_memory_mb"], nullptr);

    desktop.page_processes["operator"] = 101;
    EXPECT_EQ(machine_info_cmd(desktop, proc.path())["console_memory_mb"], 300);
    process(proc, 102, 100, "WebKitWebProcess", "409600");
    process(proc, 103, 100, "WebKitWebProcess", "358400");
    desktop.page_processes["stage"] = 102;
    EXPECT_EQ(machine_info_cmd(desktop, proc.path())["console_memory_mb"], 300);
    EXPECT_EQ(machine_info_cmd(desktop, proc.path())["memory_mb"], 8192);

    // A console whose process is gone reads as not known.
    desktop.page_processes["operator"] = 104;
    EXPECT_EQ(machine_info_cmd(desktop, proc.path())["console_memory_mb"], nullptr);
}

}  // namespace
}  // namespace tarvelo

#include "platform/machine_memory.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.hpp"

namespace tarvelo::platform {
namespace {

using testing::TempFolder;

// One process folder as the kernel lays it out.
void process(TempFolder& proc, long pid, long parent, const std::string& name, const std::string& rss_kib) {
    proc.write(std::to_string(pid) + "/stat",
               std::to_string(pid) + " (" + name + ") S " + std::to_string(parent) + " 1 1 0");
    proc.write(std::to_string(pid) + "/status",
               "Name:\t" + name + "\nVmPeak:\t 999999 kB\nVmRSS:\t  " + rss_kib + " kB\n");
}

TEST(MachineMemory, TakesTheTotalOfMeminfo) {
    TempFolder proc;
    EXPECT_EQ(machine_memory_kib(proc.path()), std::nullopt);
    proc.write("meminfo", "MemTotalX:  1 kB\nMemFree:  100 kB\nMemTotal:       16318212 kB\n");
    EXPECT_EQ(machine_memory_kib(proc.path()), 16318212u);
    proc.write("meminfo", "MemTotal: kB\n");
    EXPECT_EQ(machine_memory_kib(proc.path()), std::nullopt);
}

// A window's page runs in the process its load started, directly or under a sandbox launcher:
// that one alone is the page's, whatever else runs beside it.
TEST(MachineMemory, FindsThePageProcessAmongThoseItsLoadStarted) {
    TempFolder proc;
    process(proc, 100, 1, "tarvelo", "50000");
    process(proc, 101, 100, "WebKitWebProcess", "200000");
    process(proc, 102, 100, "WebKitNetworkProcess", "30000");
    process(proc, 103, 100, "bwrap", "1000");
    process(proc, 104, 103, "WebKitWebProcess", "100000");
    // Another program's page process, and a name with brackets and spaces that only looks like one.
    process(proc, 200, 1, "WebKitWebProcess", "700000");
    process(proc, 105, 100, "x) S 100 (WebKitWebProcess", "5");
    proc.write("self/stat", "100 (tarvelo) S 1");
    proc.write("105x/stat", "garbage");
    EXPECT_EQ(child_processes(proc.path(), 100), (std::vector<long>{101, 102, 103, 105}));
    EXPECT_EQ(child_processes(proc.path(), 300), std::vector<long>{});
    EXPECT_EQ(web_process_among(proc.path(), {102, 101}), 101);
    EXPECT_EQ(web_process_among(proc.path(), {103}), 104);
    EXPECT_EQ(web_process_among(proc.path(), {102, 105}), std::nullopt);
    EXPECT_EQ(web_process_among(proc.path(), {}), std::nullopt);
    EXPECT_EQ(web_process_among(proc.path(), {999}), std::nullopt);
    EXPECT_EQ(resident_memory_kib(proc.path(), 101), 200000u);
    EXPECT_EQ(resident_memory_kib(proc.path(), 104), 100000u);
    EXPECT_EQ(resident_memory_kib(proc.path(), 999), std::nullopt);
}

TEST(MachineMemory, SurvivesFoldersNoKernelWrote) {
    TempFolder proc;
    process(proc, 10, 11, "bwrap", "7");
    process(proc, 11, 10, "bwrap", "9");
    proc.write("12/stat", "12 (broken");
    proc.write("13/stat", "13 (WebKitWebProcess) S 10");
    proc.write("13/status", std::string(200000, 'x') + "\nVmRSS: 5 kB\n");
    // A loop of parents ends the search; a status file longer than any the kernel writes is not read.
    EXPECT_EQ(web_process_among(proc.path(), {11}), 13);
    EXPECT_EQ(web_process_among(proc.path() / "missing", {10}), std::nullopt);
    EXPECT_EQ(resident_memory_kib(proc.path(), 13), std::nullopt);
    EXPECT_EQ(resident_memory_kib(proc.path(), 12), std::nullopt);
    EXPECT_EQ(child_processes(proc.path() / "missing", 10), std::vector<long>{});
}

}  // namespace
}  // namespace tarvelo::platform

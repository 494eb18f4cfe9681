/*
 * Writes imitation process files into a temporary folder and checks what is read from them: the
 * machine's total memory, and one process's resident memory. Input that is missing or malformed
 * must give no value instead of zero.
 */
#include "platform/machine_memory.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_folder.hpp"

namespace tarvelo::platform {
namespace {

using testing::TempFolder;

// One process folder as the kernel lays it out.
void process(TempFolder& proc, long pid, long parent, const std::string& name, const std::string& rss_kib) {
    proc.write(std::to_string(pid) + "/stat",
               std::to_string(pid) + " (" + name + ") S " + std::to_string(parent) + " 1 1 0");
    // VmPeak stands first with another number, so taking the first size in the file would give the
    // wrong result.
    proc.write(std::to_string(pid) + "/status",
               "Name:\t" + name + "\nVmPeak:\t 999999 kB\nVmRSS:\t  " + rss_kib + " kB\n");
}

TEST(MachineMemory, TakesTheTotalOfMeminfo) {
    TempFolder proc;
    EXPECT_EQ(machine_memory_kib(proc.path()), std::nullopt);
    // The longer label and the free memory come first, so the name must match in full and on its
    // own line.
    proc.write("meminfo", "MemTotalX:  1 kB\nMemFree:  100 kB\nMemTotal:       16318212 kB\n");
    EXPECT_EQ(machine_memory_kib(proc.path()), 16318212u);
    // A label without a number is no reading.
    proc.write("meminfo", "MemTotal: kB\n");
    EXPECT_EQ(machine_memory_kib(proc.path()), std::nullopt);
}

TEST(MachineMemory, ReadsAProcesssResidentMemory) {
    TempFolder proc;
    process(proc, 101, 100, "WebKitWebProcess", "200000");
    proc.write("13/status", std::string(200000, 'x') + "\nVmRSS: 5 kB\n");
    EXPECT_EQ(resident_memory_kib(proc.path(), 101), 200000u);
    // A status file longer than any the kernel writes is not read.
    EXPECT_EQ(resident_memory_kib(proc.path(), 13), std::nullopt);
    EXPECT_EQ(resident_memory_kib(proc.path(), 999), std::nullopt);
}

}  // namespace
}  // namespace tarvelo::platform

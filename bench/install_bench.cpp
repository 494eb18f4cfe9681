// Installing a 256 MiB game package, against `sha256sum` plus `cp` of the same file in the same
// run, and the installation's peak memory as a multiple of the package size.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/random.hpp"
#include "install/installer.hpp"
#include "package_kit.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using tarvelo::testing::PackageFile;

// VmHWM comes in KiB and the package size in bytes, so the report brings both to MiB before it
// divides one by the other.
constexpr std::size_t kMiB = 1024 * 1024;
// Eight parts of 32 MiB make the 256 MiB payload. The part size is a multiple of eight, so
// filler() leaves no zero bytes at the end.
constexpr std::size_t kFiles = 8;
constexpr std::size_t kFileSize = 32 * kMiB;
constexpr int kRounds = 3;

// Runs a program to its end and times it.
double run(const std::vector<std::string>& argv) {
    // posix_spawn takes a null-terminated array of mutable pointers. These point into the strings
    // of `argv`, which must stay alive and unchanged until the call returns.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // args[0] is used as a path, with no search through PATH, so callers pass a full one such as
    // /bin/sh. The clock is already running, so process start counts in both timings.
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child that was killed or returned non-zero ends the whole benchmark, so no failed round
    // reaches the medians.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
        std::exit(1);
    }
    return seconds;
}

// A xorshift generator writes eight bytes per step, so a seed gives the same bytes on every run
// and the parts, seeded 0 to 7, differ from one another.
std::string filler(std::size_t size, std::uint64_t seed) {
    std::string data(size, '\0');
    // The state must not start at zero, because shifts and XORs would then yield zeros for ever;
    // the added 1 makes seed 0 start from 1.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(&data[i], &state, 8);
    }
    return data;
}

// The installation in a process of its own, which writes its peak resident memory (VmHWM, in KiB)
// to `report`: a spawned child's own rusage would also count the parent's memory before exec.
int install_child(const char* package, const char* games, const char* key_file, const char* report) {
    std::ifstream in(key_file);
    const std::string key((std::istreambuf_iterator<char>(in)), {});
    auto installed = tarvelo::install::install_package(package, games, key);
    if (!installed) std::fprintf(stderr, "%s\n", installed.error().c_str());
    // Read after the installation: VmHWM is a high-water mark, so it still shows the peak once the
    // memory has been released.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // substr(6) drops the label, and stol skips the blanks and stops at the unit: "VmHWM:
        // 2048 kB" gives 2048. The temporary stream closes with the statement, so the report is
        // complete before the process ends.
        if (line.rfind("VmHWM:", 0) == 0) std::ofstream(report) << std::stol(line.substr(6));
    }
    return installed ? 0 : 1;
}

// A missing or unreadable file gives 0, which leaves the maximum kept by main() as it was.
long read_number(const fs::path& file) {
    std::ifstream in(file);
    long value = 0;
    in >> value;
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    // The benchmark starts itself again with this argument; the test comes first so that the child
    // builds no package of its own, which would raise its peak memory.
    if (argc == 6 && std::string(argv[1]) == "--install") return install_child(argv[2], argv[3], argv[4], argv[5]);

    const fs::path dir = fs::temp_directory_path() / ("tarvelo-install-bench-" + tarvelo::random_hex(6));
    fs::create_directories(dir);
    const fs::path package = dir / "bench.tvpk";
    const fs::path key_file = dir / "key.pem";
    std::uint64_t package_size = 0;
    {
        // The parts and the package bytes live only in this block, so they are freed before the
        // timed rounds begin.
        const auto keys = tarvelo::testing::generate_key_pair();
        std::ofstream(key_file) << keys.public_pem;
        std::vector<PackageFile> files = {
            {"manifest.json",
             R"({"id":"bench","version":"1.0.0","sdkVersion":"1.0","hostMinVersion":"","screen":{"entry":"screen/index.html"}})"},
            {"screen/index.html", "<!doctype html>"}};
        for (std::size_t i = 0; i < kFiles; ++i) {
            files.push_back({"media/part-" + std::to_string(i) + ".bin", filler(kFileSize, i)});
        }
        const std::string bytes = tarvelo::testing::signed_package(files, keys.private_pem);
        package_size = bytes.size();
        std::ofstream(package, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // The link resolves to an absolute path, which run() needs to start this same program again.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string copy_target = (dir / "copy.tvpk").string();
    const std::string reference =
        "sha256sum '" + package.string() + "' > /dev/null && cp '" + package.string() + "' '" + copy_target + "'";
    std::vector<double> reference_times;
    std::vector<double> install_times;
    long peak_kib = 0;
    run({"/bin/sh", "-c", reference});  // warms the page cache for both
    for (int round = 0; round < kRounds; ++round) {
        reference_times.push_back(run({"/bin/sh", "-c", reference}));
        // Both sides start each round without their output: cp has no old copy to overwrite, and
        // the installer gets no games folder from the round before.
        fs::remove(copy_target);
        const fs::path report = dir / "peak";
        install_times.push_back(
            run({self, "--install", package.string(), (dir / "games").string(), key_file.string(), report.string()}));
        peak_kib = std::max(peak_kib, read_number(report));
        fs::remove_all(dir / "games");
    }
    fs::remove_all(dir);

    std::sort(reference_times.begin(), reference_times.end());
    std::sort(install_times.begin(), install_times.end());
    // With three sorted rounds, index 3 / 2 = 1 is the middle one; an even kRounds would pick the
    // upper of the two middle values.
    const double reference_median = reference_times[kRounds / 2];
    const double install_median = install_times[kRounds / 2];
    const double package_mib = static_cast<double>(package_size) / kMiB;
    std::printf("package: %.1f MiB, %d rounds, medians\n", package_mib, kRounds);
    std::printf("sha256sum + cp: %.3f s\n", reference_median);
    std::printf("install_package: %.3f s\n", install_median);
    std::printf("ratio install / (sha256sum + cp): %.2fx (aim: at most 1.5x)\n", install_median / reference_median);
    // For a package of 256 MiB, a peak of 307200 KiB prints as 300.0 MiB and 1.17x.
    std::printf("peak memory of the installation: %.1f MiB = %.2fx the package size\n",
                static_cast<double>(peak_kib) / 1024.0, static_cast<double>(peak_kib) / 1024.0 / package_mib);
    return 0;
}

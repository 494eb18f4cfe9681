#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/unique_fd.hpp"

namespace tarvelo::platform {

// A body that is read piece by piece where it lies, so that a large file is never held whole.
class BodySource {
public:
    virtual ~BodySource() = default;
    virtual std::uint64_t size() const = 0;
    // Up to `length` bytes at `offset` into `out`: the count read, 0 past the end, -1 on a failure.
    // Safe to call from several threads at once.
    virtual std::ptrdiff_t read_at(std::uint64_t offset, char* out, std::size_t length) const = 0;
};

// The first `size` bytes of an open file, read with pread so that readers share no position.
std::shared_ptr<const BodySource> file_body(UniqueFd file, std::uint64_t size);

// Bytes held in memory.
std::shared_ptr<const BodySource> bytes_body(std::string bytes);

}  // namespace tarvelo::platform

#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace tarvelo {

// A fault of strict JSON reading: its text and the byte offset at which reading stopped.
struct JsonFault {
    std::string text;
    std::size_t offset;
};

// A number token as written, with what its grammar says about it.
struct JsonNumber {
    std::string_view text;
    bool integer;  // no fraction and no exponent
    bool negative;
};

// Reads strict JSON (RFC 8259) straight from bytes, one token at a time, throwing JsonFault.
// Containers are skipped with a heap stack, so no input can exhaust the call stack; a reader
// whose format bounds the nesting says so with `depth_limit`, the levels counted from the
// outermost value (1) inward.
class JsonCursor {
public:
    static constexpr int kEnd = -1;
    static constexpr std::size_t kNoDepthLimit = std::numeric_limits<std::size_t>::max();

    explicit JsonCursor(std::string_view data, std::size_t depth_limit = kNoDepthLimit)
        : data_(data), depth_limit_(depth_limit) {}

    void skip_white_space();
    int peek() const { return at_ < data_.size() ? static_cast<unsigned char>(data_[at_]) : kEnd; }
    void advance() { ++at_; }

    std::string read_string();
    JsonNumber read_number();
    void read_literal(std::string_view word);
    // Reads `:` after an object key.
    void read_colon();
    // Reads any value of any depth and throws it away.
    void skip_value();
    // Reads one value and describes what it was, for "invalid type" texts. A container is not
    // read: the description stops at its opening bracket.
    std::string describe_value();

    // Around a container its reader walks itself: one level deeper, failing past the limit.
    void enter_container();
    void leave_container() { --depth_; }

    // A fault at the current offset, or one that counts the byte about to be read.
    [[noreturn]] void fail(std::string text) const;
    [[noreturn]] void fail_at_next(std::string text) const;

private:
    // After `{`: reads the closing brace (false) or the first key and its colon (true).
    bool open_object();
    // After a member or element inside the innermost open container: true when another value
    // follows (its key and colon read), false when the container closed.
    bool continue_container(char container);

    std::string_view data_;
    std::size_t at_ = 0;
    std::size_t depth_limit_;
    std::size_t depth_ = 0;
};

// " at line {} column {}" for a byte offset, columns counted in bytes from the line's start.
std::string json_position(std::string_view data, std::size_t offset);

}  // namespace tarvelo

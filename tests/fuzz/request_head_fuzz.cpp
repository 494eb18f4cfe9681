// Any bytes a local process may send a loopback server: the head reader must answer, never crash,
// never take a head with a bare line break or control byte, never read past what it was given;
// and the byte ranges of a head it takes must never make an answer larger than the body.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/byte_ranges.hpp"
#include "platform/http_wire.hpp"

namespace {

bool clean(std::string_view head) {
    for (std::size_t i = 0; i < head.size(); ++i) {
        const auto c = static_cast<unsigned char>(head[i]);
        if (c == '\n' && (i == 0 || head[i - 1] != '\r')) return false;
        if (c == '\r' && (i + 1 == head.size() || head[i + 1] != '\n')) return false;
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7f) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvelo::platform;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    RequestHead head;
    if (parse_request_head(bytes, head) != HeadState::Complete) return 0;
    if (head.length > size || !clean(bytes.substr(0, head.length))) std::abort();
    RequestHead again;
    if (parse_request_head(bytes.substr(0, head.length), again) != HeadState::Complete || again.length != head.length)
        std::abort();

    // The same bytes fed a piece at a time give the same head.
    RequestHeadReader reader(std::chrono::seconds(5), 1 << 20);
    const RequestHeadReader::Clock::time_point now{};
    RequestHead pieced;
    HeadState state = HeadState::Incomplete;
    for (std::size_t at = 0; at < head.length && state == HeadState::Incomplete; at += 7) {
        reader.add(bytes.substr(at, std::min<std::size_t>(7, head.length - at)), now);
        state = reader.next(now, pieced);
    }
    if (state != HeadState::Complete || pieced.request.uri != head.request.uri) std::abort();

    if (const std::string* range = head.request.header("Range")) {
        for (const std::uint64_t body :
             {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{100}, std::uint64_t{1} << 40}) {
            const RangeRequest ranges = parse_byte_ranges(*range, body);
            std::uint64_t total = 0;
            std::uint64_t end = 0;
            for (const ByteRange& part : ranges.ranges) {
                if (part.first > part.last || part.last >= body || (total > 0 && part.first <= end)) std::abort();
                total += part.length();
                end = part.last + 1;
            }
            if (total > body) std::abort();
        }
    }
    return 0;
}

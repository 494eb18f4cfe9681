/*
 * Turns a finished response into what goes out: headers completed, byte ranges applied, body left
 * unread. plan_answer settles the status and headers first, then either keeps the whole body or
 * wraps it in a pieced body that maps offsets of the new answer back to offsets of the original.
 * Since a slice is recorded only as offsets, its bytes are fetched when the sender calls read_at.
 * planned_response runs the same plan and reshapes it for a URI scheme.
 */
#include "platform/answer_plan.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

#include "platform/byte_ranges.hpp"

namespace tarvelo::platform {

namespace {

// A body made of pieces one after another: texts of its own and slices of another body.
class PiecedBody final : public BodySource {
public:
    explicit PiecedBody(std::shared_ptr<const BodySource> inner) : inner_(std::move(inner)) {}

    // The length is taken before the text is moved away. The new piece starts at the current end,
    // so pieces stay contiguous and sorted by start, which the binary search in read_at relies on.
    void add_text(std::string text) {
        const std::uint64_t length = text.size();
        pieces_.push_back({size_, length, std::move(text), 0});
        size_ += length;
    }
    void add_slice(ByteRange range) {
        pieces_.push_back({size_, range.length(), {}, range.first});
        size_ += range.length();
    }

    std::uint64_t size() const override { return size_; }

    std::ptrdiff_t read_at(std::uint64_t offset, char* out, std::size_t length) const override {
        if (offset >= size_) return 0;
        // Finds the first piece that starts after the offset and steps back to the one holding it;
        // the first piece starts at 0, so the step back is always possible. With a 60-byte text
        // followed by a 100-byte slice, offset 70 lands 10 bytes into the slice and at most 90
        // bytes are read. A read ends at its piece's edge, so a caller has to loop to get the
        // rest.
        auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                                      [](std::uint64_t at, const Piece& p) { return at < p.start; });
        --piece;
        const std::uint64_t into = offset - piece->start;
        length = static_cast<std::size_t>(std::min<std::uint64_t>(length, piece->length - into));
        if (piece->text.empty() && piece->length > 0) return inner_->read_at(piece->inner_offset + into, out, length);
        std::memcpy(out, piece->text.data() + into, length);
        return static_cast<std::ptrdiff_t>(length);
    }

private:
    struct Piece {
        std::uint64_t start;
        std::uint64_t length;
        std::string text;  // empty for a slice of the inner body
        std::uint64_t inner_offset;
    };
    std::shared_ptr<const BodySource> inner_;
    std::vector<Piece> pieces_;
    std::uint64_t size_ = 0;
};

std::string multipart_boundary() {
    // One generator serves all calls and does no locking itself, so each draw is made under the
    // mutex.
    static std::mutex mutex;
    static std::mt19937_64 generator{std::random_device{}()};
    std::lock_guard lock(mutex);
    char text[40];
    std::snprintf(text, sizeof text, "tarvelo-%016llx", static_cast<unsigned long long>(generator()));
    return text;
}

std::string content_range(ByteRange range, std::uint64_t size) {
    return "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" + std::to_string(size);
}

void set_header(std::vector<HttpHeader>& headers, std::string name, std::string value) {
    for (auto& header : headers) {
        if (header.name == name) {
            header.value = std::move(value);
            return;
        }
    }
    headers.push_back({std::move(name), std::move(value)});
}

}  // namespace

PlannedAnswer plan_answer(const HttpRequest& request, HttpResponse response,
                          const std::vector<std::string>& allowed_origins) {
    PlannedAnswer plan;
    plan.status = response.status;
    plan.head_only = request.method == "HEAD";
    if (!response.content_type.empty()) plan.headers.push_back({"Content-Type", response.content_type});
    for (auto& header : response.headers) plan.headers.push_back(std::move(header));
    plan.headers.push_back({"X-Content-Type-Options", "nosniff"});
    // A second Access-Control-Allow-Origin makes the browser refuse the answer altogether.
    const std::string* origin = request.header("Origin");
    if (origin && !find_header(plan.headers, "Access-Control-Allow-Origin") &&
        std::find(allowed_origins.begin(), allowed_origins.end(), *origin) != allowed_origins.end()) {
        plan.headers.push_back({"Access-Control-Allow-Origin", *origin});
        plan.headers.push_back({"Access-Control-Expose-Headers", "Content-Range, Content-Length, Accept-Ranges"});
    }
    // Sent even when no origin matched: a cache must not hand an answer made for one origin to
    // another.
    plan.headers.push_back({"Vary", "Origin"});

    std::shared_ptr<const BodySource> whole = response.source ? response.source : bytes_body(std::move(response.body));
    const std::uint64_t size = whole->size();
    plan.body = whole;
    // Any other status keeps its whole body, whatever the Range header asks for.
    if (plan.status != 200) return plan;
    plan.headers.push_back({"Accept-Ranges", "bytes"});
    const std::string* range_header = request.header("Range");
    const RangeRequest ranges = range_header ? parse_byte_ranges(*range_header, size) : RangeRequest{};
    if (ranges.kind == RangeRequest::Kind::Whole) return plan;
    if (ranges.kind == RangeRequest::Kind::Unsatisfiable) {
        plan.status = 416;
        plan.headers.push_back({"Content-Range", "bytes */" + std::to_string(size)});
        plan.body = bytes_body({});
        return plan;
    }
    plan.status = 206;
    auto parts = std::make_shared<PiecedBody>(whole);
    if (ranges.ranges.size() == 1) {
        plan.headers.push_back({"Content-Range", content_range(ranges.ranges[0], size)});
        parts->add_slice(ranges.ranges[0]);
        plan.body = parts;
        return plan;
    }
    const std::string boundary = multipart_boundary();
    for (const ByteRange& range : ranges.ranges) {
        // The leading line break belongs to the delimiter and not to the preceding part's data, so
        // it can follow a slice's last byte directly.
        std::string part_head = "\r\n--" + boundary + "\r\n";
        if (!response.content_type.empty()) part_head += "Content-Type: " + response.content_type + "\r\n";
        part_head += "Content-Range: " + content_range(range, size) + "\r\n\r\n";
        parts->add_text(std::move(part_head));
        parts->add_slice(range);
    }
    parts->add_text("\r\n--" + boundary + "--\r\n");
    // Replaces the type set at the start; the original type now stands in each part's own head.
    set_header(plan.headers, "Content-Type", "multipart/byteranges; boundary=" + boundary);
    plan.body = parts;
    return plan;
}

HttpResponse planned_response(const HttpRequest& request, HttpResponse response,
                              const std::vector<std::string>& allowed_origins) {
    PlannedAnswer plan = plan_answer(request, std::move(response), allowed_origins);
    HttpResponse out;
    out.status = plan.status;
    for (auto& header : plan.headers) {
        if (header.name == "Content-Type") {
            out.content_type = std::move(header.value);
        } else {
            out.headers.push_back(std::move(header));
        }
    }
    out.source = std::move(plan.body);
    return out;
}

}  // namespace tarvelo::platform

/*
 * Turns the frame rates measured for one renderer into text and back, and picks a render path from
 * them. The text holds one key=value line for each field, and reading it gives a record only when
 * all four keys are there with usable values. A stored choice counts only while the stored
 * renderer name equals the current one.
 */
#include "platform/render_path_record.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tarvelo::platform {

namespace {

constexpr std::size_t kMaxRecordBytes = 4096;

// The number must fill the whole text. from_chars also accepts "inf" and "nan", which would upset
// the comparison of rates, so both are refused along with negative values.
std::optional<double> read_rate(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

// A line break inside the renderer's name would split its line in the record, and the reader would
// take the rest for a line of its own.
std::string one_line(std::string_view text) {
    std::string line(text);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

}  // namespace

RenderPath faster_path(const RenderPathRecord& record) {
    // Where every path reaches the display's frame rate, a frame more or less is the probe's noise.
    constexpr double kClearlyFaster = 1.05;
    // With 60 composited, 62 stays composited and 70 moves to the processor canvas. Two rates of 0
    // give composited.
    return record.processor_canvas_fps > record.composited_fps * kClearlyFaster ? RenderPath::processor_canvas
                                                                                : RenderPath::composited;
}

std::string format_render_path_record(const RenderPathRecord& record) {
    char rates[160];
    // One decimal is kept, so 59.96 comes back as 60.0.
    std::snprintf(rates, sizeof rates, "composited_fps=%.1f\nprocessor_canvas_fps=%.1f\nprocessor_fps=%.1f\n",
                  record.composited_fps, record.processor_canvas_fps, record.processor_fps);
    return "renderer=" + one_line(record.renderer) + "\n" + rates;
}

std::optional<RenderPathRecord> read_render_path_record(std::string_view text) {
    if (text.size() > kMaxRecordBytes) return std::nullopt;
    RenderPathRecord record;
    bool renderer = false;
    std::optional<double> composited;
    std::optional<double> processor_canvas;
    std::optional<double> processor;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;  // a cut file
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        // Only the first "=" splits, so a renderer named "a=b" is read back whole.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "renderer") {
            record.renderer = std::string(value);
            renderer = true;
        } else if (key == "composited_fps") {
            // A bad rate leaves this empty and fails the check at the end. When a key comes twice
            // the later line counts, and unknown keys are passed over.
            composited = read_rate(value);
        } else if (key == "processor_canvas_fps") {
            processor_canvas = read_rate(value);
        } else if (key == "processor_fps") {
            processor = read_rate(value);
        }
    }
    // A record from before a path was measured lacks its rate: the probe runs again.
    if (!renderer || !composited || !processor_canvas || !processor) return std::nullopt;
    record.composited_fps = *composited;
    record.processor_canvas_fps = *processor_canvas;
    record.processor_fps = *processor;
    return record;
}

std::optional<RenderPath> recorded_path(std::string_view record_text, std::string_view renderer) {
    const auto record = read_render_path_record(record_text);
    // The stored name had its line breaks replaced on writing, so the current one must go through
    // the same change to match.
    if (!record || record->renderer != one_line(renderer)) return std::nullopt;
    return faster_path(*record);
}

}  // namespace tarvelo::platform

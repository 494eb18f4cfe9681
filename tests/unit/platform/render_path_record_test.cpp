#include "platform/render_path_record.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvelo::platform {
namespace {

TEST(RenderPathRecord, CanvasesOnTheProcessorWinOnlyClearlyAndThePathWithoutCompositingNever) {
    const struct {
        double composited, processor_canvas, processor;
        RenderPath chosen;
    } cases[] = {
        {50.2, 48.0, 17.1, RenderPath::composited},       {26.0, 60.0, 19.0, RenderPath::processor_canvas},
        {12.0, 20.0, 30.5, RenderPath::processor_canvas}, {20.0, 20.0, 20.0, RenderPath::composited},
        {20.0, 30.0, 30.0, RenderPath::processor_canvas}, {58.0, 60.5, 10.0, RenderPath::composited},
        {58.0, 61.0, 10.0, RenderPath::processor_canvas}, {10.0, 40.0, 41.5, RenderPath::processor_canvas},
        {10.0, 10.2, 60.0, RenderPath::composited},       {0.0, 0.0, 17.0, RenderPath::composited},
    };
    for (const auto& c : cases)
        EXPECT_EQ(faster_path({"llvmpipe", c.composited, c.processor_canvas, c.processor}), c.chosen)
            << c.composited << " " << c.processor_canvas << " " << c.processor;
}

TEST(RenderPathRecord, AWrittenRecordReadsBackForItsOwnRendererOnly) {
    const std::string text = format_render_path_record({"llvmpipe (LLVM 15.0.6, 256 bits)", 12.04, 25.0, 30.46});
    const auto record = read_render_path_record(text);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->renderer, "llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_DOUBLE_EQ(record->composited_fps, 12.0);
    EXPECT_DOUBLE_EQ(record->processor_canvas_fps, 25.0);
    EXPECT_DOUBLE_EQ(record->processor_fps, 30.5);
    EXPECT_EQ(recorded_path(text, "llvmpipe (LLVM 15.0.6, 256 bits)"), RenderPath::processor_canvas);
    // Another graphics chip, or none reachable any more: measured anew.
    EXPECT_EQ(recorded_path(text, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), std::nullopt);
    EXPECT_EQ(recorded_path(text, ""), std::nullopt);
}

TEST(RenderPathRecord, ARendererNameCannotForgeTheRatesBehindIt) {
    const std::string text = format_render_path_record({"evil\nprocessor_fps=999", 50, 20, 10});
    EXPECT_EQ(recorded_path(text, "evil\nprocessor_fps=999"), RenderPath::composited);
}

TEST(RenderPathRecord, AnythingButAWholeRecordIsNoRecord) {
    const std::string whole = format_render_path_record({"llvmpipe", 50, 55, 17});
    const std::string cases[] = {
        "",
        whole.substr(0, whole.size() - 1),             // cut before its last line ends
        whole.substr(0, whole.find("processor_fps")),  // a rate missing
        // As an earlier version wrote it, before canvases were measured on the processor.
        "renderer=llvmpipe\ncomposited_fps=50\nprocessor_fps=17\n",
        "renderer=llvmpipe\ncomposited_fps=fast\nprocessor_canvas_fps=1\nprocessor_fps=1\n",
        "renderer=llvmpipe\ncomposited_fps=1\nprocessor_canvas_fps=-3\nprocessor_fps=1\n",
        "renderer=llvmpipe\ncomposited_fps=nan\nprocessor_canvas_fps=1\nprocessor_fps=1\n",
        "renderer=llvmpipe\ncomposited_fps=1\nprocessor_canvas_fps=1\nprocessor_fps=1\ngarbage\n",
        std::string("renderer=llvm\0pipe\ncomposited_fps=1\nprocessor_canvas_fps=1\nprocessor_fps=1", 74),
        "renderer=" + std::string(5000, 'x') + "\ncomposited_fps=1\nprocessor_canvas_fps=1\nprocessor_fps=1\n",
    };
    for (const std::string& text : cases) EXPECT_FALSE(read_render_path_record(text)) << text;
}

}  // namespace
}  // namespace tarvelo::platform

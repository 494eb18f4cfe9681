#include "platform/render_path_record.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvelo::platform {
namespace {

TEST(RenderPathRecord, ThePathThatDrewMoreFramesWinsAndATieKeepsCompositing) {
    EXPECT_EQ(faster_path({"llvmpipe", 50.2, 17.1}), RenderPath::composited);
    EXPECT_EQ(faster_path({"llvmpipe", 12.0, 30.5}), RenderPath::processor);
    EXPECT_EQ(faster_path({"llvmpipe", 20.0, 20.0}), RenderPath::composited);
}

TEST(RenderPathRecord, AWrittenRecordReadsBackForItsOwnRendererOnly) {
    const std::string text = format_render_path_record({"llvmpipe (LLVM 15.0.6, 256 bits)", 12.04, 30.46});
    const auto record = read_render_path_record(text);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->renderer, "llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_DOUBLE_EQ(record->composited_fps, 12.0);
    EXPECT_DOUBLE_EQ(record->processor_fps, 30.5);
    EXPECT_EQ(recorded_path(text, "llvmpipe (LLVM 15.0.6, 256 bits)"), RenderPath::processor);
    // Another graphics chip, or none reachable any more: measured anew.
    EXPECT_EQ(recorded_path(text, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), std::nullopt);
    EXPECT_EQ(recorded_path(text, ""), std::nullopt);
}

TEST(RenderPathRecord, ARendererNameCannotForgeTheRatesBehindIt) {
    const std::string text = format_render_path_record({"evil\nprocessor_fps=999", 50, 10});
    EXPECT_EQ(recorded_path(text, "evil\nprocessor_fps=999"), RenderPath::composited);
}

TEST(RenderPathRecord, AnythingButAWholeRecordIsNoRecord) {
    const std::string whole = format_render_path_record({"llvmpipe", 50, 17});
    const std::string cases[] = {
        "",
        whole.substr(0, whole.size() - 1),             // cut before its last line ends
        whole.substr(0, whole.find("processor_fps")),  // a rate missing
        "renderer=llvmpipe\ncomposited_fps=fast\nprocessor_fps=1\n",
        "renderer=llvmpipe\ncomposited_fps=-3\nprocessor_fps=1\n",
        "renderer=llvmpipe\ncomposited_fps=nan\nprocessor_fps=1\n",
        "renderer=llvmpipe\ncomposited_fps=1\nprocessor_fps=1\ngarbage\n",
        std::string("renderer=llvm\0pipe\ncomposited_fps=1\nprocessor_fps=1", 50),
        "renderer=" + std::string(5000, 'x') + "\ncomposited_fps=1\nprocessor_fps=1\n",
    };
    for (const std::string& text : cases) EXPECT_FALSE(read_render_path_record(text)) << text;
}

}  // namespace
}  // namespace tarvelo::platform

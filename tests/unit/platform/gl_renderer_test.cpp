#include "platform/gl_renderer.hpp"

#include <gtest/gtest.h>

namespace tarvelo::platform {
namespace {

TEST(GlRenderer, TellsMesasProcessorRenderersFromGraphicsChips) {
    struct Case {
        std::string_view renderer;
        bool on_processor;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", true},
        // A graphics chip's driver built with LLVM is no software renderer.
        {"AMD Radeon RX 580 Series (radeonsi, polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        // GL could not be reached: nothing is known of it.
        {"", false},
    };
    for (const auto& each : cases) EXPECT_EQ(gl_runs_on_processor(each.renderer), each.on_processor) << each.renderer;
}

}  // namespace
}  // namespace tarvelo::platform

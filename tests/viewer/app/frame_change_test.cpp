// Whether the main loop draws a frame: only when it differs from the one on
// the screen (its draw data, or the pixels of a texture it shows), or when
// the window was uncovered.
#include "app/frame_change.h"

#include "imgui_headless.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::viewer {
namespace {

TEST(FrameChange, DrawsOnlyWhatDiffersFromTheScreen) {
    test::ImGuiHeadless imgui;
    std::string text = "Streaming";
    float x = 10.0f;
    const auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(x, 10.0f));
        ImGui::Begin("Status");
        ImGui::TextUnformatted(text.c_str());
        ImGui::Image(reinterpret_cast<ImTextureID>(std::uintptr_t{7}), ImVec2(64.0f, 48.0f));
        ImGui::End();
    };
    FrameChange change;
    // Dear ImGui sizes a new window over its first frames: let it settle.
    for (int i = 0; i < 3; ++i) {
        imgui.frame(draw);
    }
    std::uint64_t uploads = 0;
    EXPECT_TRUE(change.differs(*ImGui::GetDrawData(), uploads)) << "the first frame";
    imgui.frame(draw);
    EXPECT_FALSE(change.differs(*ImGui::GetDrawData(), uploads)) << "the same picture again";

    text = "Stopped";
    imgui.frame(draw);
    EXPECT_TRUE(change.differs(*ImGui::GetDrawData(), uploads)) << "other text";
    imgui.frame(draw);
    EXPECT_FALSE(change.differs(*ImGui::GetDrawData(), uploads));

    x = 12.0f;
    imgui.frame(draw);
    EXPECT_TRUE(change.differs(*ImGui::GetDrawData(), uploads)) << "moved";

    ++uploads;
    imgui.frame(draw);
    EXPECT_TRUE(change.differs(*ImGui::GetDrawData(), uploads)) << "the same draw data over new texture pixels";
    imgui.frame(draw);
    EXPECT_FALSE(change.differs(*ImGui::GetDrawData(), uploads));

    change.invalidate();
    imgui.frame(draw);
    EXPECT_TRUE(change.differs(*ImGui::GetDrawData(), uploads)) << "the window was uncovered";
}

}  // namespace
}  // namespace qor::viewer

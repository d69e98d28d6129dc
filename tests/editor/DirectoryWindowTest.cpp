/*
 * Drives the directory window through the editor fixture, dragging its entries onto a drop target
 * or onto the game view and checking what arrives. SetUp writes a small res tree, starts an empty
 * level and installs, through extraDraw, a Target window that records the payload type and text it
 * accepts. Tests then click and drag by visible labels. The last test checks relativeAssetPath on
 * its own, after changing the working directory.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/DirectoryWindow.h"
#include "editor/EditorFixture.h"
#include "editor/EditorPayloads.h"

namespace tork::test {
namespace {

constexpr const char* DIRECTORY = "Directory Window";

class DirectoryWindowTest : public EditorFixture {
protected:
    void SetUp() override {
        dir.write("res/a.png", "");
        dir.write("res/B.PNG", "");
        std::filesystem::create_directories(dir.path + "/res/scripts");
        dir.write("res/scripts/level.lua", "");
        useLevel("res/json/empty.json");
        start();
        // A drop target over the game view that keeps what it received.
        extraDraw = [this] {
            ImGui::SetNextWindowPos(ImVec2(800.0f, 300.0f));
            ImGui::SetNextWindowSize(ImVec2(200.0f, 200.0f));
            ImGui::Begin("Target");
            ImGui::Button("drop here", ImVec2(150.0f, 150.0f));
            tork::editor::probeItem("drop here");
            if (ImGui::BeginDragDropTarget()) {
                for (const char* type : {TEXTURE_PAYLOAD, SCRIPT_PAYLOAD, PREFAB_TEST_PAYLOAD})
                    if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(type)) {
                        receivedType = type;
                        // Texture payloads carry a structure whose path is compared, while script
                        // and prefab payloads are read as plain text.
                        received = type == std::string(TEXTURE_PAYLOAD) ? readTexturePayload(*payload).path
                                                                        : readTextPayload(*payload);
                    }
                ImGui::EndDragDropTarget();
            }
            ImGui::End();
        };
        gui.frame();
    }

    std::string receivedType;
    std::string received;
};

TEST_F(DirectoryWindowTest, FilesAreOfferedByTheirExtensionWithPathsRelativeToTheWorkingDirectory) {
    const struct {
        const char* file;
        const char* type;
        const char* payload;
    } cases[] = {
        {"a.png", TEXTURE_PAYLOAD, "res/a.png"},
        {"B.PNG", PREFAB_TEST_PAYLOAD, "B.PNG"}, // the extension is compared case-sensitively
    };
    for (const auto& c : cases) {
        // This is cleared each round so that a drop which never arrives cannot pass on the type
        // left by the previous case.
        receivedType.clear();
        ASSERT_TRUE(gui.drag(DIRECTORY, c.file, "Target", "drop here")) << c.file;
        EXPECT_EQ(receivedType, c.type) << c.file;
        EXPECT_EQ(received, c.payload) << c.file;
    }
    // Clicking the folder entry opens it, and its file still carries the full path from the
    // working directory.
    gui.click(DIRECTORY, "scripts");
    ASSERT_TRUE(gui.drag(DIRECTORY, "level.lua", "Target", "drop here"));
    EXPECT_EQ(receivedType, SCRIPT_PAYLOAD);
    EXPECT_EQ(received, "res/scripts/level.lua");
}

TEST_F(DirectoryWindowTest, UpLeavesResAndResetReturns) {
    // From res, the up button lists the working directory, where res itself appears; reset lists
    // res again, shown by a.png.
    gui.click(DIRECTORY, "<-");
    gui.frame();
    EXPECT_NE(gui.find(DIRECTORY, "res"), nullptr);
    gui.click(DIRECTORY, "reset");
    gui.frame();
    EXPECT_NE(gui.find(DIRECTORY, "a.png"), nullptr);
}

// Two prefabs drawn with one texture are still two widgets: each drags itself into the level.
TEST_F(DirectoryWindowTest, PrefabsSharingATextureAreDraggedEachAsItself) {
    const std::string prefab = R"({"RendererComponent": {"active": true, "depth": 1, "filename": "res/a.png",
        "height": 20.0, "shader": "BasicTexShader", "type": "ENTITY", "width": 20.0},
        "TransformComponent": {"rot": 0.0, "scalex": 1.0, "scaley": 1.0, "x": 0.0, "y": 0.0, "z": 0.0}})";
    dir.write("BP/Alpha.json", prefab);
    dir.write("BP/Beta.json", prefab);
    factory.loadBlueprints();
    resetDirectoryWindow(); // the prefab list is taken when first shown
    // With the Target window gone, the drop at 900, 400 lands on the game view, which adds an
    // entity from the prefab.
    extraDraw = nullptr;
    gui.frame();
    // Alpha comes again after Beta, so a widget that offered the wrong prefab of the two sharing a
    // texture would show up as a wrong name.
    for (const char* name : {"Alpha", "Beta", "Alpha"}) {
        const std::size_t before = factory.getActiveEntities().size();
        testing::internal::CaptureStdout();
        const bool dragged = gui.dragTo(DIRECTORY, name, ImVec2(900.0f, 400.0f));
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(dragged) << name;
        ASSERT_EQ(factory.getActiveEntities().size(), before + 1) << name;
        EXPECT_EQ(factory.getActiveEntities().back()->prefabName, name);
    }
}

TEST(DirectoryPaths, RelativeToTheWorkingDirectoryWhateverTheFolderNames) {
    TempDir top;
    const std::filesystem::path checkout = std::filesystem::path(top.path) / "resources" / "quillisk";
    std::filesystem::create_directories(checkout / "res" / "graphics");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(checkout);
    // A path under the working directory comes back relative with forward slashes, whatever the
    // parent folders are called; a path outside it is kept absolute.
    EXPECT_EQ(relativeAssetPath(checkout / "res" / "graphics" / "a.png"), "res/graphics/a.png");
    EXPECT_EQ(relativeAssetPath(std::filesystem::path(top.path) / "x.png"), top.path + "/x.png");
    // EXPECT failures do not return early, so the old working directory is restored even when a
    // check fails.
    std::filesystem::current_path(before);
}

} // namespace
} // namespace tork::test

// What the inspector does to a placed prefab (the sample's Chicken) survives Save Scene and Load
// Scene: every kind of edit, saved through the file dialog and loaded again, gives back the
// same entity, value for value.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include <json/json.h>

#include "editor/AnimationEditor.h"
#include "editor/FileDialog.h"
#include "editor/InstanceEditCheck.h"
#include "editor/PanelFixture.h"
#include "entity/Entity.h"
#include "entity/InstanceForm.h"
#include "entity/Transform.h"
#include "graphics/Animator.h"
#include "graphics/Renderer.h"
#include "simulation/AI.h"
#include "simulation/Collider.h"

namespace tork::test {
namespace {

constexpr const char* ANIM_WINDOW = "Animation Editor";

class PrefabInstanceTest;

struct Edit {
    const char* what;
    std::function<void(PrefabInstanceTest&)> apply;
    const char* name;               // the entity's name afterwards
    bool staysAnInstance;           // the level entry can still say it as an instance of its blueprint
    const char* prefab = "Chicken"; // the blueprint of the edited instance
};

void PrintTo(const Edit& edit, std::ostream* out) {
    *out << edit.what;
}

class PrefabInstanceTest : public PanelFixture, public ::testing::WithParamInterface<Edit> {
public:
    PrefabInstanceTest() {
        for (const char* name : {"Chicken", "Sparkle"})
            std::filesystem::copy_file(std::filesystem::path(QUILLISK_SOURCE_DIR) / "res/json/BP" /
                                           (name + std::string(".json")),
                                       dir.path + "/BP/" + name + ".json");
        // Water and tiles, which no sample blueprint has.
        dir.write("BP/Pond.json", R"({"TransformComponent": {},
            "RendererComponent": {"filename": "res/grass.png", "width": 64, "height": 64, "shader": "WaterShader",
                "shaderinfo": [{"Amplitude": 0.01, "Frequency": 20, "Height": 0.5, "Noise": 0.1, "Speed": 1}]},
            "TilesComponent": {"size": 1, "tiles": [{"x": 0, "y": 0, "name": "res/grass.png"}]}})");
        factory.loadBlueprints();
        Animation strip;
        strip.frames = 3;
        strip.speed = 0.2f;
        strip.loop = true;
        strip.frameUVs.resize(3);
        useAnimationList({{"res/run.png", strip}});
    }
    ~PrefabInstanceTest() override { editor::resetPanelState(); }

    // The edits of the table, each through the inspector's own widgets.
    void rename(const char* name) {
        ASSERT_TRUE(gui.click(INSPECTOR, "Name"));
        gui.clearField();
        ASSERT_TRUE(gui.type(INSPECTOR, "Name", name));
    }
    void type(const std::string& panel, const std::string& widget, const std::string& text) {
        openPanel(panel);
        typeValue(panel + "/" + widget, text);
    }
    void addComponent(const char* kind) {
        ASSERT_TRUE(gui.click(INSPECTOR, "Add Component"));
        ASSERT_TRUE(gui.click("", kind)) << kind; // the popup is a window of its own
        gui.frame();
    }
    void openPanel(const std::string& title) {
        setPanelOpen(title, true);
        ASSERT_NE(gui.find(INSPECTOR, title + "/Remove Component"), nullptr) << title;
    }
    // A panel draws its widgets only while its header is open.
    void setPanelOpen(const std::string& title, bool open) {
        gui.frame();
        if ((gui.find(INSPECTOR, title + "/Remove Component") != nullptr) == open) return;
        gui.click(INSPECTOR, title);
        gui.frame();
    }
    // A text or number field: its old text goes first.
    void retype(const std::string& panel, const std::string& widget, const std::string& text) {
        openPanel(panel);
        ASSERT_TRUE(gui.click(INSPECTOR, panel + "/" + widget)) << widget;
        gui.clearField();
        ASSERT_TRUE(gui.type(INSPECTOR, panel + "/" + widget, text, true)) << widget;
    }
    Entity& named(const char* name) {
        Entity* entity = entityNamed(name);
        EXPECT_NE(entity, nullptr) << name;
        return *entity;
    }
    // A drag on a field, sideways by dx pixels over several frames.
    void drag(const std::string& panel, const std::string& widget, float dx) {
        openPanel(panel);
        GuiDriver::Item item;
        ASSERT_TRUE(gui.locate(INSPECTOR, panel + "/" + widget, item)) << widget;
        ASSERT_TRUE(
            gui.dragTo(INSPECTOR, panel + "/" + widget, ImVec2(item.centre().x + dx, item.centre().y)));
        gui.moveMouse(ImVec2(10.0f, 1070.0f));
    }
    void click(const std::string& panel, const std::string& widget) {
        openPanel(panel);
        ASSERT_TRUE(gui.click(INSPECTOR, panel + "/" + widget)) << widget;
        gui.frame();
    }
    // The tile editor opened from the panel, emptied and written back.
    void clearTiles() {
        click("Tiles Component", "TileEditor");
        ASSERT_TRUE(gui.click("Tile Editor Window", "Delete"));
        ASSERT_TRUE(gui.click("Tile Editor Window", "Edit"));
        gui.frame();
    }
    // The edit reached the component: its full form holds the value.
    // A null member: the component is there.
    void expectHolds(const char* name, const char* component, const char* member, double value) {
        Entity* entity = entityNamed(name);
        ASSERT_NE(entity, nullptr);
        const Json::Value all = fullForm(*entity);
        ASSERT_TRUE(all.isMember(component)) << component;
        if (!member) return;
        const Json::Value& form = all[component];
        const Json::Value held = form.isMember(member) ? form[member] : form["shaderinfo"][0u][member];
        EXPECT_FLOAT_EQ(static_cast<float>(held.asDouble()), static_cast<float>(value))
            << component << " " << member;
    }
    void removeComponent(const std::string& title, bool open = true) {
        if (open) openPanel(title);
        ASSERT_TRUE(gui.click(INSPECTOR, title + "/Remove Component")) << title;
        gui.frame();
    }
    void setAnimation(const char* state, const char* strip) {
        openPanel("Animator Component");
        ASSERT_TRUE(gui.click(INSPECTOR, "Animator Component/Open Animation Editor"));
        gui.frame();
        chooseInAnimationEditor("states", state);
        chooseInAnimationEditor("animations", strip);
        ASSERT_TRUE(gui.click(ANIM_WINDOW, "Save"));
    }

protected:
    Entity& startInstance(const std::string& prefab) {
        Entity& instance = startWith(R"({"Prefab": ")" + prefab + R"(", "Active": true, "ID": 0, "Name": ")" +
                                         prefab + R"(", "TransformComponent": {"x": 120.0}})",
                                     prefab);
        // The Chicken's panels do not all fit the inspector: each edit opens the one it uses. A
        // header below the visible part takes no click until those above it are closed.
        for (int round = 0; round < 3; ++round)
            for (const char* title :
                 {"AI Component", "Animator Component", "Body Component", "Collider Component",
                  "Renderer Component", "Script Component", "Transform Component", "Tiles Component"})
                setPanelOpen(title, false);
        const auto inspector = extraDraw;
        extraDraw = [inspector] {
            if (inspector) inspector();
            ImGui::SetWindowPos(ANIM_WINDOW, ImVec2(20.0f, 40.0f));
            ImGui::SetWindowSize(ANIM_WINDOW, ImVec2(500.0f, 500.0f));
        };
        gui.frame();
        return instance;
    }

    // Everything the level file can say about the entity, every component in its full form.
    static Json::Value fullForm(Entity& entity) {
        Json::Value out = InstanceForm::fullForm(entity);
        out["Name"] = entity.name;
        out["Prefab"] = entity.prefabName;
        out["Active"] = entity.active;
        out["Tag"] = entity.tag;
        return out;
    }

    void saveSceneAs(const std::string& name) {
        clickMenu("File", "Save Scene");
        ASSERT_TRUE(gui.type(FileDialog::TITLE_SAVE, "File name", name, true));
        gui.frame();
        ASSERT_FALSE(FileDialog::isOpen());
    }

    void loadScene(const std::string& name) {
        clickMenu("File", "Load Scene");
        ASSERT_TRUE(gui.click(FileDialog::TITLE_OPEN, name)) << name;
        ASSERT_TRUE(gui.click(FileDialog::TITLE_OPEN, "Open"));
        gui.frame();
        ASSERT_FALSE(FileDialog::isOpen());
    }

    void chooseInAnimationEditor(const char* combo, const char* item) {
        ASSERT_TRUE(gui.click(ANIM_WINDOW, combo)) << combo;
        ASSERT_TRUE(gui.click("", item)) << item;
    }
};

TEST_P(PrefabInstanceTest, EveryInspectorEditSurvivesSaveSceneAndLoadScene) {
    const Edit& edit = GetParam();
    startInstance(edit.prefab);
    testing::internal::CaptureStdout();
    edit.apply(*this);
    gui.frame();
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(HasFailure()) << said;
    Entity* edited = entityNamed(edit.name);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->prefabName, edit.staysAnInstance ? edit.prefab : "");
    // Leaving the blueprint is said in one line.
    EXPECT_EQ(said.find("is no longer an instance") != std::string::npos, !edit.staysAnInstance) << said;
    const Json::Value before = fullForm(*edited);
    const std::string prefab = edited->prefabName;
    const std::uint32_t number = edited->id;

    takeErr();
    testing::internal::CaptureStdout();
    saveSceneAs("round.json");
    loadScene("round.json");
    testing::internal::GetCapturedStdout();
    const std::string loadSaid = takeErr();
    EXPECT_EQ(loadSaid.find("keeps its blueprint's"), std::string::npos) << loadSaid;
    ASSERT_EQ(factory.getActiveEntities().size(), 1u);
    Entity* loaded = entityNamed(edit.name);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded->id, number) << "not read again";
    EXPECT_EQ(loaded->prefabName, prefab);
    EXPECT_EQ(fullForm(*loaded).toStyledString(), before.toStyledString());
}

// clang-format off
const Edit EDITS[] = {
    {"rename", [](PrefabInstanceTest& t) { t.rename("Henrietta"); }, "Henrietta", true},
    {"move", [](PrefabInstanceTest& t) { t.type("Transform Component", "X", "333"); }, "Chicken", true},
    {"add a Lure", [](PrefabInstanceTest& t) { t.addComponent("Lure"); }, "Chicken", true},
    {"add a Text", [](PrefabInstanceTest& t) { t.addComponent("Text"); }, "Chicken", true},
    {"add a Goo then remove it", [](PrefabInstanceTest& t) {
         t.addComponent("Goo");
         t.removeComponent("Goo Component", false); // a new panel is open
     }, "Chicken", true},
    {"remove the Collider", [](PrefabInstanceTest& t) { t.removeComponent("Collider Component"); }, "Chicken", false},
    {"remove the Animator", [](PrefabInstanceTest& t) { t.removeComponent("Animator Component"); }, "Chicken", false},
    {"change the layer", [](PrefabInstanceTest& t) { t.type("Renderer Component", "Layer", "2"); }, "Chicken", true},
    {"tint the Renderer", [](PrefabInstanceTest& t) {
         t.type("Renderer Component", "R", "0.5");
         t.type("Renderer Component", "Transparency", "0.25");
         t.expectHolds("Chicken", "RendererComponent", "r", 0.5);
         t.expectHolds("Chicken", "RendererComponent", "alpha", 0.25);
     }, "Chicken", true},
    {"set an animation", [](PrefabInstanceTest& t) { t.setAnimation("WALK", "res/run.png"); }, "Chicken", true},
    {"make the Body static", [](PrefabInstanceTest& t) {
         t.click("Body Component", "Is Dynamic");
         t.expectHolds("Chicken", "StaticbodyComponent", nullptr, 0.0);
     }, "Chicken", true},
    {"resize the Collider", [](PrefabInstanceTest& t) {
         t.type("Collider Component", "Width", "40");
         t.expectHolds("Chicken", "ColliderComponent", "width", 40.0);
     }, "Chicken", true},
    {"change the emitter", [](PrefabInstanceTest& t) {
         t.type("Particle Emitter Component", "##ParticleWarmUp", "30");
         t.retype("Particle Emitter Component", "##ParticleMaxParticles", "10000");
         t.expectHolds("Sparkle", "ParticleEmitterComponent", "warmupTime", 30.0);
         t.expectHolds("Sparkle", "ParticleEmitterComponent", "maxParticles", 10000.0);
     }, "Sparkle", true, "Sparkle"},
    // An instance's entry keeps neither its water nor its tiles.
    {"change the water", [](PrefabInstanceTest& t) {
         t.type("Renderer Component", "Amplitude", "0.05");
         t.expectHolds("Pond", "RendererComponent", "Amplitude", 0.05);
     }, "Pond", false, "Pond"},
    {"clear the tiles", [](PrefabInstanceTest& t) {
         t.clearTiles();
         t.expectHolds("Pond", "TilesComponent", "size", 0.0);
     }, "Pond", false, "Pond"},
    // Every frame of a drag changes the value; none of them may slip past the check.
    {"drag the water", [](PrefabInstanceTest& t) {
         t.drag("Renderer Component", "Amplitude", 60.0f);
         const Json::Value form = InstanceForm::fullForm(t.named("Pond"));
         EXPECT_GT(form["RendererComponent"]["shaderinfo"][0u]["Amplitude"].asDouble(), 0.011);
     }, "Pond", false, "Pond"},
    {"drag the place", [](PrefabInstanceTest& t) {
         t.drag("Transform Component", "X", 60.0f);
         t.expectHolds("Chicken", "TransformComponent", nullptr, 0.0);
         EXPECT_GT(t.named("Chicken").getComponent<Transform>()->position.x, 121.0f);
     }, "Chicken", true},
    {"add an AI", [](PrefabInstanceTest& t) {
         t.addComponent("AI");
         t.expectHolds("Pond", "AIComponent", nullptr, 0.0);
     }, "Pond", true, "Pond"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(EveryKind, PrefabInstanceTest, ::testing::ValuesIn(EDITS),
                         [](const ::testing::TestParamInfo<Edit>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// The blueprint changed after the load: the instance holds an AI value its entry cannot say.
// That value was named when it arose; an edit its entry can keep leaves the instance as it is.
TEST_F(PrefabInstanceTest, AnEditItsEntryCanKeepLeavesAnInstanceThatHoldsAnotherValueItCannot) {
    Entity& chicken = startInstance("Chicken");
    factory.getBlueprint("Chicken")->getComponent<AI>()->stateDelay += 1.0f;
    testing::internal::CaptureStdout();
    drag("Transform Component", "X", 60.0f);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_GT(chicken.getComponent<Transform>()->position.x, 121.0f) << "not dragged";
    EXPECT_EQ(chicken.prefabName, "Chicken");
    EXPECT_EQ(said, "");
}

// The same within one component: the blueprint's water, which no instance entry carries, changes
// after the load, so the instance's Renderer holds a value its entry cannot say. A colour edit,
// which the entry keeps, still leaves it an instance, in silence; only the edited values decide.
TEST_F(PrefabInstanceTest, AColourEditKeepsAnInstanceWhoseBlueprintsWaterChangedAfterTheLoad) {
    Entity& pond = startInstance("Pond");
    Renderer& blueprint = *factory.getBlueprint("Pond")->getComponent<Renderer>();
    blueprint.setWaterParameters(0.5f, 3.0f, 0.25f, 0.75f, 2.0f);
    ASSERT_NE(InstanceForm::fullForm(pond)["RendererComponent"]["shaderinfo"],
              InstanceForm::fullForm(*factory.getBlueprint("Pond"))["RendererComponent"]["shaderinfo"]);
    testing::internal::CaptureStdout();
    type("Renderer Component", "R", "0.5");
    gui.frame();
    const std::string said = testing::internal::GetCapturedStdout();
    expectHolds("Pond", "RendererComponent", "r", 0.5);
    EXPECT_EQ(pond.prefabName, "Pond");
    EXPECT_EQ(said, "");
}

// No panel edits an AI's values; whatever does (here the check's own caller, as a panel would)
// makes the entity whole, so that the value is in the file.
TEST_F(PrefabInstanceTest, AnAIValueEditedOnAnInstanceSurvivesSaveAndLoad) {
    Entity& chicken = startInstance("Chicken");
    const float blueprintDelay = factory.getBlueprint("Chicken")->getComponent<AI>()->stateDelay;
    testing::internal::CaptureStdout();
    editor::InstanceEditCheck check(chicken);
    chicken.getComponent<AI>()->stateDelay = blueprintDelay + 2.5f;
    check.finish();
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(
        said.find(
            R"("Chicken" is no longer an instance of "Chicken": its level entry cannot keep "AIComponent" "stateDelay")"),
        std::string::npos)
        << said;

    takeErr();
    testing::internal::CaptureStdout();
    saveSceneAs("ai.json");
    loadScene("ai.json");
    testing::internal::GetCapturedStdout();
    const std::string loadSaid = takeErr();
    EXPECT_EQ(loadSaid.find("keeps its blueprint's"), std::string::npos) << loadSaid;
    Entity* loaded = entityNamed("Chicken");
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->getComponent<AI>(), nullptr);
    EXPECT_FLOAT_EQ(loaded->getComponent<AI>()->stateDelay, blueprintDelay + 2.5f);
}

} // namespace
} // namespace tork::test

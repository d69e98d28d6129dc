#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "audio/AudioComponent.h"
#include "editor/EditorActions.h"
#include "editor/EditorFixture.h"
#include "editor/InspectorWindow.h"
#include "editor/SceneHierarchy.h"
#include "entity/JsonFile.h"
#include "entity/Transform.h"
#include "graphics/Animator.h"
#include "graphics/Camera.h"
#include "graphics/RenderSlot.h"
#include "graphics/Renderer.h"
#include "graphics/Text.h"
#include "simulation/Collider.h"
#include "simulation/Lure.h"
#include "support/TestText.h"

namespace tork::test {
namespace {

constexpr const char* HIERARCHY = "Scene Hierarchy Window";
constexpr const char* INSPECTOR = "Inspector Window";

const std::string RENDERER = R"(, "RendererComponent": {"active": true, "depth": 1, "filename": "",
    "height": 20.0, "shader": "BasicTexShader", "type": "ENTITY", "width": 20.0})";

class HierarchyInspectorTest : public EditorFixture {
protected:
    // Roots A, B and C; C has the children D and E, and D the child F.
    void startTree() {
        const std::string level = dir.write(
            "tree.json", R"({"Blueprints": [], "NumberOfBlueprints": 0, "entities": [)" +
                             entityJson("A", 0, 0.0f) + "," + entityJson("B", 1, 0.0f) + "," +
                             entityJson("C", 2, 0.0f, RENDERER + R"(, "Childs": [{"ID": 3}, {"ID": 4}])") +
                             "," + entityJson("D", 3, 0.0f, RENDERER + R"(, "Childs": [{"ID": 5}])") + "," +
                             entityJson("E", 4, 0.0f, RENDERER) + "," + entityJson("F", 5, 0.0f, RENDERER) +
                             "]}");
        useLevel(level);
        start();
        gui.moveMouse(ImVec2(960.0f, 600.0f));
    }

    Entity& named(const char* name) {
        Entity* entity = entityNamed(name);
        EXPECT_NE(entity, nullptr) << name;
        return *entity;
    }

    // Whether the parent's child numbers list the entity's number (the reader may or may not
    // keep the numbers it read; what the editor links and unlinks is what is checked here).
    static bool listsNumber(const Entity& parent, const Entity& child) {
        return std::count(parent.childIds.begin(), parent.childIds.end(),
                          static_cast<std::int32_t>(child.id)) == 1;
    }

    // Opens a node's tree with a click on its arrow.
    void openTree(const std::string& label) {
        GuiDriver::Item node;
        ASSERT_TRUE(gui.locate(HIERARCHY, label, node));
        gui.clickAt(ImVec2(node.min.x + ImGui::GetFontSize() * 0.5f, node.centre().y));
        gui.frame();
    }

    // Turns the wheel over the list, from its top down, until the node is in view; false when
    // it never shows.
    bool scrollTo(const std::string& label) {
        ImGuiIO& io = ImGui::GetIO();
        gui.moveMouse(ImVec2(100.0f, 300.0f));
        for (int i = 0; i < 60; ++i) {
            io.MouseWheel = 30.0f;
            gui.frame();
        }
        for (int i = 0; i < 200; ++i) {
            gui.frame();
            if (const GuiDriver::Item* item = gui.find(HIERARCHY, label)) {
                const ImGuiWindow* list = ImGui::FindWindowByName(item->window.c_str());
                if (list && list->InnerRect.Contains(ImRect(item->min, item->max))) return true;
            }
            io.MouseWheel = -1.0f;
            gui.frame();
        }
        return false;
    }

    std::vector<int> markedIndices() const {
        std::vector<int> out;
        const auto& entities = factory.getActiveEntities();
        for (std::size_t i = 0; i < entities.size(); ++i)
            if (entities[i]->selected) out.push_back(static_cast<int>(i));
        return out;
    }
};

TEST_F(HierarchyInspectorTest, DroppingARootOnAnotherMakesItAChildWithItsNumber) {
    startTree();
    ASSERT_EQ(named("C").children, (std::vector<Entity*>{&named("D"), &named("E")}));
    ASSERT_TRUE(gui.drag(HIERARCHY, "0 - A", HIERARCHY, "1 - B"));
    EXPECT_EQ(named("A").parent, &named("B"));
    EXPECT_EQ(named("B").children, std::vector<Entity*>{&named("A")});
    EXPECT_TRUE(listsNumber(named("B"), named("A")));
    EXPECT_FALSE(named("A").selected);
    EXPECT_FALSE(named("B").selected);
}

TEST_F(HierarchyInspectorTest, ADropOnItselfOrADescendantIsRefused) {
    startTree();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(reparentEntity(&named("C"), &named("C"), false));
    EXPECT_FALSE(reparentEntity(&named("C"), &named("F"), false));
    EXPECT_FALSE(reparentEntity(&named("D"), &named("F"), true));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Cannot make \"C\" a child of itself"), std::string::npos) << out;
    EXPECT_NE(out.find("one of its own descendants"), std::string::npos) << out;
    EXPECT_EQ(named("C").parent, nullptr);
    EXPECT_EQ(named("F").parent, &named("D"));
    EXPECT_EQ(named("D").children, std::vector<Entity*>{&named("F")});
}

TEST_F(HierarchyInspectorTest, DroppingAChildOnItsOpenParentMovesItOneLevelUp) {
    startTree();
    EXPECT_TRUE(reparentEntity(&named("F"), &named("D"), true));
    EXPECT_EQ(named("F").parent, &named("C"));
    EXPECT_EQ(named("C").children, (std::vector<Entity*>{&named("D"), &named("E"), &named("F")}));
    EXPECT_TRUE(listsNumber(named("C"), named("F")));
    EXPECT_TRUE(named("D").children.empty());
    EXPECT_FALSE(listsNumber(named("D"), named("F")));
    EXPECT_TRUE(reparentEntity(&named("F"), &named("C"), true));
    EXPECT_EQ(named("F").parent, nullptr);
    EXPECT_EQ(named("C").children, (std::vector<Entity*>{&named("D"), &named("E")}));
    EXPECT_FALSE(listsNumber(named("C"), named("F")));
}

// The same drop through the window: the parent's tree is opened with its arrow, then a child
// is dragged onto it.
TEST_F(HierarchyInspectorTest, AChildDraggedOntoItsOpenParentInTheWindowBecomesARoot) {
    startTree();
    openTree("2 - C");
    ASSERT_NE(gui.find(HIERARCHY, "1 - E"), nullptr) << "C's tree did not open";
    ASSERT_TRUE(gui.drag(HIERARCHY, "1 - E", HIERARCHY, "2 - C"));
    EXPECT_EQ(named("E").parent, nullptr);
    EXPECT_EQ(named("C").children, std::vector<Entity*>{&named("D")});
    EXPECT_FALSE(listsNumber(named("C"), named("E")));
    gui.frame();
    EXPECT_NE(gui.find(HIERARCHY, "4 - E"), nullptr) << "E is not listed among the roots";
}

// However tall an open tree is, every root can still be scrolled to and clicked: here the first
// root's 30 children stand open above 40 more roots.
TEST_F(HierarchyInspectorTest, WithAnOpenTreeEveryRootCanBeScrolledToAndClicked) {
    std::string entities = entityJson("Big", 0, 0.0f, [] {
        std::string childs = R"(, "Childs": [)";
        for (int k = 1; k <= 30; ++k)
            childs += (k > 1 ? ", " : "") + std::string(R"({"ID": )") + std::to_string(k) + "}";
        return childs + "]";
    }());
    for (int k = 1; k <= 30; ++k)
        entities += "," + entityJson("Kid" + std::to_string(k), k, 0.0f);
    for (int r = 0; r < 40; ++r)
        entities += "," + entityJson("Root" + std::to_string(r), 31 + r, 0.0f);
    useLevel(writeLevel("big.json", "[" + entities + "]"));
    start();
    gui.moveMouse(ImVec2(960.0f, 600.0f));
    ASSERT_EQ(named("Big").children.size(), 30u);
    openTree("0 - Big");
    ASSERT_NE(gui.find(HIERARCHY, "29 - Kid30"), nullptr) << "Big's tree did not open";

    const auto& all = factory.getActiveEntities();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i]->parent) continue;
        const std::string label = std::to_string(i) + " - " + all[i]->name;
        ASSERT_TRUE(scrollTo(label)) << label << " cannot be reached";
        gui.click(HIERARCHY, label);
        EXPECT_EQ(markedIndices(), std::vector<int>{static_cast<int>(i)}) << label;
    }
}

TEST_F(HierarchyInspectorTest, ClicksMarkOneAndCtrlClicksToggle) {
    startTree();
    gui.click(HIERARCHY, "0 - A");
    EXPECT_EQ(markedIndices(), std::vector<int>{0});
    gui.click(HIERARCHY, "1 - B", true);
    EXPECT_EQ(markedIndices(), (std::vector<int>{0, 1}));
    gui.click(HIERARCHY, "0 - A", true);
    EXPECT_EQ(markedIndices(), std::vector<int>{1});
    gui.click(HIERARCHY, "1 - B", true);
    EXPECT_TRUE(markedIndices().empty());
    gui.frame();
    EXPECT_EQ(gui.find(INSPECTOR, "Name"), nullptr);
}

TEST_F(HierarchyInspectorTest, AddEmptyGameObjectMakesTheOnlyMarkedEntityWithATransform) {
    startTree();
    gui.click(HIERARCHY, "0 - A");
    gui.click(HIERARCHY, "Add Empty Game Object");
    gui.frame();
    const std::size_t last = factory.getActiveEntities().size() - 1;
    EXPECT_EQ(markedIndices(), std::vector<int>{static_cast<int>(last)});
    Entity* created = factory.getActiveEntities()[last];
    EXPECT_TRUE(created->hasComponent<Transform>());
    EXPECT_NE(created->id, Entity::NO_ID);
    EXPECT_NE(gui.find(HIERARCHY, std::to_string(last) + " - entity_" + std::to_string(created->id)),
              nullptr);
}

TEST_F(HierarchyInspectorTest, DeletingAnEntityDeletesItsDescendantsOnceAndFreesTheirSlots) {
    startTree();
    Entity& c = named("C");
    const std::uint32_t cId = c.id;
    const std::uint32_t dId = named("D").id;
    const std::uint32_t fId = named("F").id;
    ASSERT_GE(graphics.findSlot(fId), 0);
    const std::size_t freeBefore = graphics.getFreeSlots().size();
    gui.click(HIERARCHY, "2 - C");
    gui.click(INSPECTOR, "Delete GameObject");
    EXPECT_EQ(factory.getActiveEntities().size(), 2u);
    EXPECT_EQ(factory.getPendingDestroy().size(), 4u);
    for (std::uint32_t id : {cId, dId, fId})
        EXPECT_EQ(graphics.findSlot(id), -1);
    EXPECT_EQ(graphics.getFreeSlots().size(), freeBefore + 4);
    for (const Entity* gone : factory.getPendingDestroy())
        EXPECT_FALSE(gone->selected);
    gui.runFrames(2);
    EXPECT_EQ(gui.find(INSPECTOR, "Name"), nullptr);
}

// A chain of parents as deep as a big level, on the editor's own path: its root is picked in the
// hierarchy (the Transform panel carries the children along every frame it is shown), then
// "Delete GameObject" takes the whole chain and nothing else.
TEST_F(HierarchyInspectorTest, ADeepChainIsShownAndDeletedWhole) {
    start(); // the scene's own pieces in the fixture's block
    InstalledBlock room{256u << 20};
    const int depth = 100000;
    std::string entities = "[" + entityJson("Other", depth, 0.0f);
    for (int i = 0; i < depth; ++i) {
        const std::string link =
            i + 1 < depth ? R"(, "Childs": [{"ID": )" + std::to_string(i + 1) + "}]" : "";
        entities += "," + entityJson("n" + std::to_string(i), i, 0.0f, link);
    }
    factory.loadLevel(writeLevel("deep.json", entities + "]"));
    takeErr();
    ASSERT_EQ(factory.getActiveEntities().size(), static_cast<std::size_t>(depth) + 1);
    gui.moveMouse(ImVec2(960.0f, 600.0f));
    gui.click(HIERARCHY, "1 - n0");
    gui.runFrames(2);
    ASSERT_NE(gui.find(INSPECTOR, "Delete GameObject"), nullptr);
    gui.click(INSPECTOR, "Delete GameObject");
    ASSERT_EQ(factory.getActiveEntities().size(), 1u);
    EXPECT_EQ(factory.getActiveEntities()[0]->name, "Other");
    EXPECT_EQ(factory.getPendingDestroy().size(), static_cast<std::size_t>(depth));
    // Children before their parents: the leaf first, the root last.
    EXPECT_EQ(factory.getPendingDestroy().front()->name, "n" + std::to_string(depth - 1));
    EXPECT_EQ(factory.getPendingDestroy().back()->name, "n0");
    for (const Entity* gone : factory.getPendingDestroy())
        ASSERT_TRUE(gone->parent == nullptr && gone->children.empty() && !gone->active) << gone->name;
    gui.runFrames(2);
    EXPECT_EQ(takeErr(), "");
    factory.unloadLevel(); // while the block the chain lives in is still there
}

TEST_F(HierarchyInspectorTest, AddComponentAddsTheKindOnceWithItsMessage) {
    startTree();
    gui.click(HIERARCHY, "0 - A");
    struct Case {
        const char* kind;
        const char* message;
    };
    // A kind the entity has already is refused in the entity's one duplicate line, and nothing
    // says it was added; "A" starts with a Transform.
    const Case cases[] = {
        {"Transform", ""},
        {"Collider", "Added COLLIDER Component\n"},
        {"Collider", ""},
        {"Render", "Added RENDER Component\n"},
        {"Text", "Added TEXT Component\n"},
        {"Text", ""},
        // Components that no file keeps say so when they come.
        {"Audio",
         "Added AUDIO Component\nAudio Component: a level or prefab file does not keep it; it is gone "
         "after Save and Load\n"},
        {"Camera",
         "Added CAMERA Component\nCamera Component: a level or prefab file does not keep it; it is gone "
         "after Save and Load\n"},
        {"Audio", ""},
    };
    takeErr();
    for (const Case& c : cases) {
        gui.click(INSPECTOR, "Add Component");
        testing::internal::CaptureStdout();
        gui.click("", c.kind); // the popup is a window of its own
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.kind;
        const std::string err = takeErr();
        if (*c.message == '\0') {
            EXPECT_EQ(countLines(err), 1) << err;
            EXPECT_NE(err.find(" already exist in \"A\"!"), std::string::npos) << err;
        } else {
            EXPECT_EQ(err.find("already exist"), std::string::npos) << err;
        }
    }
    Entity& a = named("A");
    EXPECT_TRUE(a.hasComponent<Collider>());
    EXPECT_TRUE(a.hasComponent<Text>());
    EXPECT_GE(graphics.findSlot(a.id), 0);
    EXPECT_FLOAT_EQ(a.getComponent<Renderer>()->getQuad()->width, 100.0f);
}

// Audio and Camera components are written as null members and built by no load: the level
// entry, the blueprint file and the instance entry name them, and a reload quietly gives none.
TEST_F(HierarchyInspectorTest, AudioAndCameraAreSavedAsNullMembersAndNotRebuiltByALoad) {
    startTree();
    gui.click(HIERARCHY, "0 - A");
    testing::internal::CaptureStdout();
    for (const char* kind : {"Audio", "Camera"}) {
        ASSERT_TRUE(gui.click(INSPECTOR, "Add Component"));
        ASSERT_TRUE(gui.click("", kind));
    }
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(named("A").getComponents().size(), 3u);
    const auto expectNullMembers = [](const Json::Value& object, const char* what) {
        for (const char* member : {"AudioComponentComponent", "CameraComponent"}) {
            EXPECT_TRUE(object.isMember(member)) << what << " " << member << "\n" << object.toStyledString();
            EXPECT_TRUE(object[member].isNull()) << what << " " << member;
        }
    };
    const auto entryOfA = [this] {
        const Json::Value saved = loadJsonFile(scene.savePath);
        for (const Json::Value& entry : saved["entities"])
            if (entry["Name"] == "A") return entry;
        return Json::Value();
    };
    testing::internal::CaptureStdout();
    gui.click("##MainMenuBar", "Quick Save");
    expectNullMembers(entryOfA(), "level entry");
    // A blueprint made from it names them too, and is read back without them, in silence.
    takeErr();
    gui.click(INSPECTOR, "Add New Prefab");
    EXPECT_EQ(takeErr(), "");
    expectNullMembers(loadJsonFile(dir.path + "/BP/A.json"), "blueprint file");
    ASSERT_NE(factory.getBlueprint("A"), nullptr);
    EXPECT_EQ(factory.getBlueprint("A")->getComponents().size(), 1u);
    ASSERT_EQ(named("A").prefabName, "A");
    gui.click("##MainMenuBar", "Quick Save");
    testing::internal::GetCapturedStdout();
    const Json::Value instanceEntry = entryOfA();
    EXPECT_EQ(instanceEntry["Prefab"], "A");
    expectNullMembers(instanceEntry, "instance entry");

    factory.unloadLevel();
    takeErr();
    testing::internal::CaptureStdout();
    factory.loadLevel(scene.savePath);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(takeErr(), "");
    Entity& loaded = named("A");
    EXPECT_EQ(loaded.prefabName, "A");
    EXPECT_FALSE(loaded.hasComponent<AudioComponent>());
    EXPECT_FALSE(loaded.hasComponent<Camera>());
    EXPECT_EQ(loaded.getComponents().size(), 1u);
}

TEST_F(HierarchyInspectorTest, ColliderAndAIWantTheirComponentsFirst) {
    startTree();
    Entity& a = named("A");
    a.removeComponent<Transform>();
    EXPECT_EQ(addComponentKind(a, 5, false), "Missing Transform Component\n");
    EXPECT_EQ(addComponentKind(a, 5, true), "Missing Transform Component\n");
    EXPECT_EQ(addComponentKind(a, 0, false), "Missing Transform and/or Renderer Component\n");
    EXPECT_EQ(addComponentKind(a, 99, false), "No Component Added\n");
    EXPECT_FALSE(a.hasComponent<Collider>());
}

TEST_F(HierarchyInspectorTest, AddNewPrefabWritesTheBlueprintAndRefusesUnsafeNames) {
    startTree();
    gui.click(HIERARCHY, "2 - C");
    testing::internal::CaptureStdout();
    gui.click(INSPECTOR, "Add New Prefab");
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/BP/C.json"));
    EXPECT_EQ(named("C").prefabName, "C");
    EXPECT_NE(factory.getBlueprint("C"), nullptr);

    Entity& c = named("C");
    for (const char* bad : {"", "../evil", "a/b", "a\\b", ".."}) {
        c.name = bad;
        testing::internal::CaptureStdout();
        gui.click(INSPECTOR, "Add New Prefab");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Not a prefab name"), std::string::npos) << bad;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/evil.json"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path + "/BP"), {}), 1);
}

TEST_F(HierarchyInspectorTest, AddNewPrefabAsksBeforeReplacingAnExistingBlueprint) {
    startTree();
    const std::string file = dir.path + "/BP/C.json";
    const std::string theirs = R"({"TransformComponent": {"rot": 0.0, "scalex": 1.0, "scaley": 1.0, "x": 7.0,
        "y": 0.0, "z": 0.0}})";
    dir.write("BP/C.json", theirs);
    gui.click(HIERARCHY, "2 - C");
    // Asked, then cancelled: neither the file nor the entity changes.
    gui.click(INSPECTOR, "Add New Prefab");
    EXPECT_NE(gui.find(INSPECTOR, "Replace"), nullptr);
    EXPECT_EQ(readText(file), theirs);
    gui.click(INSPECTOR, "Cancel");
    gui.frame();
    EXPECT_EQ(gui.find(INSPECTOR, "Replace"), nullptr);
    EXPECT_EQ(readText(file), theirs);
    EXPECT_EQ(named("C").prefabName, "");
    EXPECT_EQ(factory.getBlueprint("C"), nullptr);

    // Replaced when the designer says so.
    gui.click(INSPECTOR, "Add New Prefab");
    testing::internal::CaptureStdout();
    gui.click(INSPECTOR, "Replace");
    testing::internal::GetCapturedStdout();
    EXPECT_NE(readText(file).find("RendererComponent"), std::string::npos);
    EXPECT_EQ(named("C").prefabName, "C");
    ASSERT_NE(factory.getBlueprint("C"), nullptr);

    // An instance carries its blueprint's name: pressing again asks again, even with no file left.
    std::filesystem::remove(file);
    gui.click(INSPECTOR, "Add New Prefab");
    EXPECT_NE(gui.find(INSPECTOR, "Replace"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(file));
    // A rename drops the question: it was about the old name.
    named("C").name = "Fresh";
    gui.frame();
    EXPECT_EQ(gui.find(INSPECTOR, "Replace"), nullptr);
    testing::internal::CaptureStdout();
    gui.click(INSPECTOR, "Add New Prefab");
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/BP/Fresh.json"));
    EXPECT_FALSE(std::filesystem::exists(file));
}

// What the inspector records during a frame runs after the GUI pass, in order; an entity that has
// left the level by then (with a deleted parent, or destroyed by a script) is passed over.
TEST_F(HierarchyInspectorTest, DeferredActionsOnEntitiesThatLeftTheLevelAreSkipped) {
    startTree();
    Entity& a = named("A");
    Entity& b = named("B");
    Entity& e = named("E");
    Entity& f = named("F");
    // As the inspector's "Add Component" does it, message included.
    const auto addLure = [](Entity& target) {
        std::cout << addComponentKind(target, 10, false) << std::flush;
    };
    EditorActions::deferForEntity(&named("C"), [](Entity& target) { deleteGameObject(&target); });
    EditorActions::deferForEntity(&named("D"), addLure);
    EditorActions::deferForEntity(&e, [this](Entity& target) { factory.saveBlueprint(&target, false); });
    EditorActions::deferForEntity(&f, [](Entity& target) { deleteGameObject(&target); });
    EditorActions::deferForEntity(&b, addLure);
    EditorActions::deferForEntity(&a, addLure);
    factory.destroy(&b); // a script's destroy in the same frame
    const std::size_t freeBefore = graphics.getFreeSlots().size();
    testing::internal::CaptureStdout();
    gui.frame();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(EditorActions::hasPending());

    EXPECT_TRUE(a.hasComponent<Lure>()) << "the action on an entity still in the level runs";
    EXPECT_EQ(out, "Added LURE Component\n");
    for (const Entity* gone : factory.getPendingDestroy())
        EXPECT_FALSE(gone->hasComponent<Lure>()) << gone->name;
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/BP/E.json"));
    EXPECT_EQ(factory.getBlueprint("E"), nullptr);
    EXPECT_EQ(e.prefabName, "");
    // C, D, E, F and B, each parked once; the four slots of C's tree freed once each.
    std::vector<const Entity*> parked(factory.getPendingDestroy().begin(), factory.getPendingDestroy().end());
    EXPECT_EQ(parked.size(), 5u);
    std::sort(parked.begin(), parked.end());
    EXPECT_EQ(std::adjacent_find(parked.begin(), parked.end()), parked.end());
    EXPECT_EQ(graphics.getFreeSlots().size(), freeBefore + 4);
    EXPECT_EQ(factory.getActiveEntities(), std::vector<Entity*>{&a});
}

TEST_F(HierarchyInspectorTest, ANameTypedInTheInspectorRenamesTheEntity) {
    startTree();
    gui.click(HIERARCHY, "0 - A");
    gui.click(INSPECTOR, "Name");
    gui.clearField();
    gui.type(INSPECTOR, "Name", "Fox");
    EXPECT_EQ(factory.getActiveEntities()[0]->name, "Fox");
}

} // namespace
} // namespace tork::test

namespace tork::test {
namespace {

// A Renderer and an Animator added in either order: the drawing takes the Animator's frames at
// once, not the whole strip until the level is read again.
TEST_F(HierarchyInspectorTest, ANewRendererAndAnimatorAreDrawnTogetherAtOnce) {
    startTree();
    const struct {
        const char* entity;
        int first, second;
    } orders[] = {{"A", 6, 1}, {"B", 1, 6}};
    testing::internal::CaptureStdout();
    for (const auto& order : orders) {
        Entity& e = named(order.entity);
        addComponentKind(e, order.first, false);
        addComponentKind(e, order.second, false);
        const int slot = graphics.findSlot(e.id);
        ASSERT_GE(slot, 0) << order.entity;
        EXPECT_EQ(graphics.getSlots()[static_cast<std::size_t>(slot)].animator, e.getComponent<Animator>())
            << order.entity;
    }
    testing::internal::GetCapturedStdout();
}

TEST_F(HierarchyInspectorTest, ARemovedComponentLeavesNoRenderSlotPointingAtIt) {
    startTree();
    Entity& e = named("E");
    e.addComponent(allocateComponent<Text>(&e, std::string("hi"), 1.0f, Vec3(), 0.0f, 0.0f));
    graphics.refreshEntity(&e);
    const Renderer* renderer = e.getComponent<Renderer>();
    EditorActions::removeComponentAfterFrame<Renderer>(&e);
    EXPECT_TRUE(e.hasComponent<Renderer>()); // not during the GUI pass
    testing::internal::CaptureStdout();
    gui.frame();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(e.hasComponent<Renderer>());
    const int slot = graphics.findSlot(e.id);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(graphics.getSlots()[static_cast<std::size_t>(slot)].text, e.getComponent<Text>());
    for (const RenderSlot& s : graphics.getSlots())
        EXPECT_NE(s.renderer, renderer);
}

TEST_F(HierarchyInspectorTest, APickedPrefabIsShownSavedAndDeletedWhenUnused) {
    dir.write("BP/Crate.json", CRATE_BLUEPRINT);
    dir.write("BP/Barrel.json", readText(dir.path + "/BP/Crate.json"));
    factory.loadBlueprints();
    startTree();
    gui.click("Directory Window", "Crate");
    EXPECT_FALSE(EditorState::sceneSelection);
    ASSERT_TRUE(factory.getBlueprint("Crate")->selected);
    gui.frame();
    EXPECT_NE(gui.find(INSPECTOR, "Delete Prefab"), nullptr);
    EXPECT_EQ(gui.find(INSPECTOR, "Delete GameObject"), nullptr);

    std::filesystem::remove(dir.path + "/BP/Crate.json");
    gui.click(INSPECTOR, "Save Prefab");
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/BP/Crate.json"));

    // Unused: gone from the factory, its file stays for the next start.
    factory.getBlueprint("Barrel")->selected = true;
    factory.getBlueprint("Crate")->selected = false;
    gui.click(INSPECTOR, "Delete Prefab");
    EXPECT_EQ(factory.getBlueprint("Barrel"), nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/BP/Barrel.json"));

    // Listed by the level: kept, with one line.
    factory.addLevelBlueprint("Crate");
    factory.getBlueprint("Crate")->selected = true;
    takeErr();
    gui.click(INSPECTOR, "Delete Prefab");
    EXPECT_NE(takeErr().find("is used by the running level"), std::string::npos);
    EXPECT_NE(factory.getBlueprint("Crate"), nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/BP/Crate.json"));
}

} // namespace
} // namespace tork::test

// One editor frame without GL: the GUI built from NewFrame to Render with every editor window
// open (debug, profiler, camera, menu bar with inspector, hierarchy and directory), on the
// sample level, on a level of 5,000 entities with one of them selected, and with a particle
// emitter's panel shown; and "Delete GameObject" on the root of chains of parents of growing
// depth, whose time should grow with the depth, not its square. And one frame of a drag on the
// Transform's X field of a prefab instance with many tiles, which should cost what the same entity
// without its blueprint costs: moving its tile entities along, and no more.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/AllocBlock.h"
#include "core/MemoryManager.h"
#include "editor/DiagnosticWindows.h"
#include "editor/EditorActions.h"
#include "editor/EditorState.h"
#include "editor/GuiProbe.h"
#include "editor/InspectorWindow.h"
#include "editor/MainMenuBar.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/Transform.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "graphics/TextureStore.h"
#include "platform/InputSystem.h"
#include "platform/WindowSystem.h"
#include "simulation/ParticleEmitter.h"
#include "simulation/Tiles.h"
#include "support/TempDir.h"

using namespace tork;

namespace {

// The systems the editor reads, headless, with the GUI context of a 1920 x 1080 window.
struct EditorWorld {
    explicit EditorWorld(
        const std::string& blueprintFolder = factory::EntityFactory::DEFAULT_BLUEPRINT_FOLDER)
        : previousAllocator(memory::getGlobalAllocator()), factory(blueprintFolder) {
        std::filesystem::current_path(QUILLISK_SOURCE_DIR);
        memory::setGlobalAllocator(&block);
        TextureStore::setHeadless(true);
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1920.0f, 1080.0f);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        io.MousePos = ImVec2(960.0f, 600.0f);
        // Keyboard navigation is on in the editor; it needs its keys mapped, as a back-end does.
        for (int key = 0; key < ImGuiKey_COUNT; ++key)
            io.KeyMap[key] = key;
        EditorState::reset();
        EditorState::sceneSelection = true;
        factory.loadBlueprints();
    }
    ~EditorWorld() {
        factory.unloadAll();
        ImGui::DestroyContext();
        // The benchmarks that run after this one allocate from the block the entry installed.
        memory::setGlobalAllocator(previousAllocator);
    }

    void frame() {
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        drawDebugWindow();
        drawProfilerWindow();
        drawCameraWindow();
        drawMainMenuBar();
        ImGui::Render();
        EditorActions::runPending();
    }

    memory::Allocator* previousAllocator;
    memory::AllocBlock block{64u << 20};
    WindowSystem window;
    input::InputSystem input;
    Graphics graphics;
    factory::EntityFactory factory;
};

void runFrames(benchmark::State& state, EditorWorld& world) {
    // The windows take their first-use places and sizes before the measured frames.
    for (int i = 0; i < 3; ++i)
        world.frame();
    for (auto _ : state)
        world.frame();
}

void BM_EditorFrameSampleLevel(benchmark::State& state) {
    EditorWorld world;
    world.factory.loadLevel("res/json/level1.json");
    if (!world.factory.getActiveEntities().empty()) world.factory.getActiveEntities()[0]->selected = true;
    runFrames(state, world);
}
BENCHMARK(BM_EditorFrameSampleLevel)->Unit(benchmark::kMicrosecond);

void BM_EditorFrame5000Entities(benchmark::State& state) {
    EditorWorld world;
    for (int i = 0; i < 5000; ++i) {
        Entity* entity = memory::create<Entity>(true, false);
        entity->name = "Crate " + std::to_string(i);
        entity->id = world.factory.takeId();
        entity->addComponent(allocateComponent<Transform>(entity, static_cast<float>(i % 100) * 20.0f,
                                                          static_cast<float>(i / 100) * 20.0f));
        entity->addComponent(allocateComponent<Renderer>(entity, std::string(), 16.0f, 16.0f));
        world.factory.addToLevel(entity);
        world.graphics.addEntity(entity);
    }
    world.factory.getActiveEntities()[2500]->selected = true;
    runFrames(state, world);
}
BENCHMARK(BM_EditorFrame5000Entities)->Unit(benchmark::kMicrosecond);

// The largest panel: a selected particle emitter, its every setting in the inspector.
void BM_EditorFrameParticleEmitterPanel(benchmark::State& state) {
    EditorWorld world;
    Entity* entity = memory::create<Entity>(true, false);
    entity->name = "Sparks";
    entity->id = world.factory.takeId();
    entity->addComponent(allocateComponent<Transform>(entity, 0.0f, 0.0f));
    entity->addComponent(allocateComponent<ParticleEmitter>(entity));
    world.factory.addToLevel(entity);
    entity->selected = true;
    runFrames(state, world);
}
BENCHMARK(BM_EditorFrameParticleEmitterPanel)->Unit(benchmark::kMicrosecond);

void BM_DeleteDeepChain(benchmark::State& state) {
    EditorWorld world;
    const auto depth = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Entity* parent = nullptr;
        Entity* root = nullptr;
        for (int i = 0; i < depth; ++i) {
            Entity* entity = memory::create<Entity>(true, false);
            entity->id = world.factory.takeId();
            entity->addComponent(allocateComponent<Transform>(entity, 0.0f, 0.0f));
            world.factory.addToLevel(entity);
            if (parent) parent->addChild(entity, false);
            if (!root) root = entity;
            parent = entity;
        }
        state.ResumeTiming();
        deleteGameObject(root);
        state.PauseTiming();
        world.factory.unloadLevel();
        state.ResumeTiming();
    }
    state.SetComplexityN(depth);
}
BENCHMARK(BM_DeleteDeepChain)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

// A copy of a blueprint with a field of tiles, selected, while its X field is dragged back and
// forth: each measured frame moves the mouse and so changes the value. As an instance of the
// blueprint (instance 1) the inspector checks every edit against what its level entry can keep;
// the same entity without its blueprint (instance 0) shows what the frame costs without that.
void BM_InspectorDragTilesInstance(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const bool asInstance = state.range(1) != 0;
    std::filesystem::current_path(QUILLISK_SOURCE_DIR);
    // A folder of its own, so that runs side by side do not read each other's blueprint.
    const test::TempDir folder;
    if (folder.path.empty()) {
        state.SkipWithError("no temporary folder for the blueprint");
        return;
    }
    {
        // Painted as the Tile Editor paints: every tile names its texture, and so is built
        // as a tile entity of its own.
        std::ofstream out(folder.file("Field.json"));
        out << R"({"TransformComponent": {}, "RendererComponent": {"filename": "", "shader": "BasicTexShader", )"
            << R"("width": 128, "height": 128}, )"
            << R"("TilesComponent": {"size": )" << count << R"(, "tiles": [)";
        for (int i = 0; i < count; ++i)
            out << (i ? "," : "") << R"({"x": )" << i % 100 << R"(, "y": )" << i / 100
                << R"(, "name": "res/graphics/tiles/dirt.png"})";
        out << "]}}";
    }
    EditorWorld world(folder.path + "/");
    Entity* instance = world.factory.cloneBlueprint("Field", true);
    if (!instance) {
        state.SkipWithError("the blueprint did not load");
        return;
    }
    const Tiles* tiles = instance->getComponent<Tiles>();
    const auto built = tiles ? std::count_if(tiles->tileEntities.begin(), tiles->tileEntities.end(),
                                             [](const Entity* tile) { return tile != nullptr; })
                             : 0;
    if (built != count) {
        state.SkipWithError("the copy did not build a tile entity for every tile");
        return;
    }
    if (!asInstance) instance->prefabName.clear();
    world.factory.addToLevel(instance);
    instance->selected = true;
    ImVec2 field(-1.0f, -1.0f);
    editor::setGuiProbe([&field](const char* label) {
        if (std::strcmp(label, "Transform Component/X") != 0) return;
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        field = ImVec2((min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f);
    });
    for (int i = 0; i < 3; ++i)
        world.frame();
    editor::setGuiProbe(nullptr);
    if (field.x < 0.0f) {
        state.SkipWithError("the Transform's X field was not drawn");
        return;
    }
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = field;
    world.frame();
    io.MouseDown[0] = true;
    world.frame();
    // Past the drag threshold, then one step either way per frame.
    io.MousePos.x += 20.0f;
    world.frame();
    const Transform* transform = instance->getComponent<Transform>();
    float step = 4.0f;
    float x = transform->position.x;
    std::int64_t moves = 0;
    for (auto _ : state) {
        io.MousePos.x += step;
        step = -step;
        world.frame();
        if (transform->position.x != x) ++moves;
        x = transform->position.x;
    }
    io.MouseDown[0] = false;
    world.frame();
    if (moves != state.iterations()) state.SkipWithError("a frame of the drag did not move the instance");
    if (asInstance && instance->prefabName != "Field") state.SkipWithError("the instance left its blueprint");
}
BENCHMARK(BM_InspectorDragTilesInstance)
    ->ArgNames({"tiles", "instance"})
    ->Args({100, 1})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Unit(benchmark::kMicrosecond);

} // namespace

// One editor frame without GL: the GUI built from NewFrame to Render with every editor window
// open (debug, profiler, camera, menu bar with inspector, hierarchy and directory), on the
// sample level, on a level of 5,000 entities with one of them selected, and with a particle
// emitter's panel shown; and "Delete GameObject" on the root of chains of parents of growing
// depth, whose time should grow with the depth, not its square.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/AllocBlock.h"
#include "core/MemoryManager.h"
#include "editor/DiagnosticWindows.h"
#include "editor/EditorActions.h"
#include "editor/EditorState.h"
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

using namespace tork;

namespace {

// The systems the editor reads, headless, with the GUI context of a 1920 x 1080 window.
struct EditorWorld {
    EditorWorld() : previousAllocator(memory::getGlobalAllocator()) {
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

} // namespace

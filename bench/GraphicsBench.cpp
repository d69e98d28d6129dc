// Building the quad batch for N sprites without GL, and drawn frames of N sprites under a
// display (Xvfb in CI): 64 x 64 quads of one texture over a 1280 x 720 window, swap interval 0,
// through the graphics system and, as the driver's floor, through bare GL calls.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "core/MemoryManager.h"
#include "core/Message.h"
#include "entity/Entity.h"
#include "entity/Transform.h"
#include "graphics/Graphics.h"
#include "graphics/QuadBatch.h"
#include "graphics/QuadMesh.h"
#include "graphics/Renderer.h"
#include "platform/WindowSystem.h"

using namespace tork;

namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

// Sprites spread over the window in a fixed pattern, all of one texture and program.
std::vector<QuadMesh> sprites(int count, unsigned texture, unsigned program) {
    std::vector<QuadMesh> quads;
    quads.reserve(count);
    for (int i = 0; i < count; ++i) {
        QuadMesh quad(texture, program, 64.0f, 64.0f);
        const float x = static_cast<float>((i * 97) % WIDTH);
        const float y = static_cast<float>((i * 53) % HEIGHT);
        quad.updateVertices(Vec3(x, y, 1.0f), 0.0f, 1.0f, 1.0f);
        quads.push_back(quad);
    }
    return quads;
}

void drawAll(QuadBatch& batch, const std::vector<QuadMesh>& quads) {
    batch.begin(static_cast<int>(quads.size()));
    for (const QuadMesh& quad : quads)
        batch.submit(&quad);
    batch.end();
    batch.flush();
}

// One window, context and graphics system for every drawn-frame run; null without a display.
struct GlScene {
    std::unique_ptr<WindowSystem> window;
    std::unique_ptr<Graphics> graphics;
    GLuint program = 0;
    GLuint texture = 0;
    std::vector<Entity*> entities; // registered with graphics, in the engine's block
};

// Released by the entry before the singletons the graphics system uses are destroyed.
std::unique_ptr<GlScene> sharedScene;

GlScene* glScene() {
    std::unique_ptr<GlScene>& scene = sharedScene;
    static bool tried = false;
    if (tried) return scene.get();
    tried = true;
    if (!std::getenv("DISPLAY")) return nullptr;
    auto made = std::make_unique<GlScene>();
    made->window = std::make_unique<WindowSystem>("Quillisk! bench", false, WIDTH, HEIGHT);
    if (!made->window->isOpen()) return nullptr;
    made->graphics = std::make_unique<Graphics>();
    made->graphics->init();
    if (!made->graphics->isReady()) return nullptr;
    made->window->getPlatformWindow().setSwapInterval(0);

    const char* vs = "#version 330 core\n"
                     "layout(location = 0) in vec4 p; layout(location = 1) in vec2 t;\n"
                     "layout(location = 2) in float a; layout(location = 3) in vec3 c;\n"
                     "out vec2 vt; out vec4 vc;\n"
                     "void main() { gl_Position = vec4(p.x / 640.0 - 1.0, p.y / 360.0 - 1.0, 0.0, 1.0);"
                     " vt = t; vc = vec4(c, a); }\n";
    const char* fs = "#version 330 core\n"
                     "in vec2 vt; in vec4 vc; uniform sampler2D u_Texture; out vec4 o;\n"
                     "void main() { o = texture(u_Texture, vt) * vc; }\n";
    GLuint program = glCreateProgram();
    for (auto [stage, source] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
        GLuint shader = glCreateShader(stage);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    made->program = program;

    std::vector<unsigned char> pixels(64 * 64 * 4, 200);
    glGenTextures(1, &made->texture);
    glBindTexture(GL_TEXTURE_2D, made->texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    scene = std::move(made);
    return scene.get();
}

// N sprite entities registered with the scene's graphics system (kept for later runs): 64 x 64
// Renderers of one picture spread over 1920 x 1080 world units, every third one turned.
void addSpriteEntities(GlScene& scene, int count) {
    while (static_cast<int>(scene.entities.size()) < count) {
        const int i = static_cast<int>(scene.entities.size());
        Entity* entity = memory::create<Entity>();
        if (!entity) break;
        entity->id = static_cast<std::uint32_t>(10000 + i);
        const float x = static_cast<float>((i * 97) % 1920) - 960.0f;
        const float y = static_cast<float>((i * 53) % 1080) - 540.0f;
        entity->addComponent(allocateComponent<Transform>(entity, x, y, i % 3 == 0 ? 0.3f : 0.0f));
        entity->addComponent(allocateComponent<Renderer>(entity, std::string("res/graphics/misc/nest.png"),
                                                         64.0f, 64.0f, std::string("BasicTexShader"), 1,
                                                         ENTITY));
        scene.graphics->addEntity(entity);
        scene.entities.push_back(entity);
    }
}

} // namespace

void tork::bench::releaseSharedScenes() {
    if (!sharedScene) return;
    if (sharedScene->texture != 0) glDeleteTextures(1, &sharedScene->texture);
    if (sharedScene->program != 0) glDeleteProgram(sharedScene->program);
    if (sharedScene->graphics) sharedScene->graphics->clearEntities();
    for (Entity* entity : sharedScene->entities)
        memory::destroy(entity);
    sharedScene->entities.clear();
    // The graphics system before the window that holds its context.
    sharedScene->graphics.reset();
    sharedScene.reset();
}

// The floor under BM_GraphicsFrame: the same window, context, program, picture and corners
// (taken from the graphics system's own frame), but no engine code, only the GL calls such a
// frame cannot do without: clear, the vertices written into a buffer, one indexed draw, swap.
// The CPU column is the main thread's time; it is the driver's own share of that frame.
static void BM_BareGlFrame(benchmark::State& state) {
    GlScene* scene = glScene();
    if (!scene) {
        state.SkipWithError("no display: the frame needs a window and a GL context");
        return;
    }
    const auto count = static_cast<int>(state.range(0));
    addSpriteEntities(*scene, count);
    msg::Message editorOff(13);
    scene->graphics->handleMessage(&editorOff);
    scene->graphics->update(0.0f, nullptr);

    std::vector<QuadVertex> vertices;
    unsigned program = 0, texture = 0;
    for (int i = 0; i < count && i < static_cast<int>(scene->entities.size()); ++i) {
        const QuadMesh& quad = *scene->entities[static_cast<std::size_t>(i)]->getComponent<Renderer>()->getQuad();
        vertices.insert(vertices.end(), quad.vertices.begin(), quad.vertices.end());
        program = quad.shaderId;
        texture = quad.textureId;
    }
    if (vertices.empty() || program == 0) {
        state.SkipWithError("the graphics system made no sprite to copy");
        return;
    }
    std::vector<GLuint> indices;
    for (GLuint q = 0; q < static_cast<GLuint>(vertices.size() / 4); ++q)
        for (GLuint corner : {0u, 1u, 2u, 2u, 3u, 0u})
            indices.push_back(q * 4 + corner);
    const auto vertexBytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(QuadVertex));

    GLuint array = 0, buffers[2] = {};
    glGenVertexArrays(1, &array);
    glBindVertexArray(array);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, vertexBytes, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
                 GL_STATIC_DRAW);
    const GLint widths[] = {4, 2, 1, 3};
    std::size_t at = 0;
    for (GLuint attribute = 0; attribute < 4; ++attribute) {
        glEnableVertexAttribArray(attribute);
        glVertexAttribPointer(attribute, widths[attribute], GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                              reinterpret_cast<const void*>(at));
        at += static_cast<std::size_t>(widths[attribute]) * sizeof(float);
    }
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    platform::PlatformWindow& window = scene->window->getPlatformWindow();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        void* mapped =
            glMapBufferRange(GL_ARRAY_BUFFER, 0, vertexBytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        if (mapped) std::memcpy(mapped, vertices.data(), static_cast<std::size_t>(vertexBytes));
        glUnmapBuffer(GL_ARRAY_BUFFER);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
        window.swapBuffers();
    }
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &array);
    glDeleteBuffers(2, buffers);
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BareGlFrame)->Arg(1000)->Unit(benchmark::kMillisecond);

// One sprite's corners from its position, rotation and scale, as the graphics system
// recomputes them for every Renderer each frame.
static void BM_QuadVertices(benchmark::State& state) {
    std::vector<QuadMesh> quads = sprites(1024, 1, 1);
    std::vector<float> turns(quads.size());
    for (std::size_t i = 0; i < turns.size(); ++i)
        turns[i] = i % 4 == 0 ? 0.0f : static_cast<float>(i) * 0.01f;
    for (auto _ : state) {
        for (std::size_t i = 0; i < quads.size(); ++i)
            quads[i].updateVertices(Vec3(static_cast<float>(i), 2.0f, 1.0f), turns[i], 1.5f, 0.75f);
        benchmark::DoNotOptimize(quads.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(quads.size()));
}
BENCHMARK(BM_QuadVertices);

// The same with every angle changing every frame, so no sine or cosine can be kept.
static void BM_QuadVerticesTurning(benchmark::State& state) {
    std::vector<QuadMesh> quads = sprites(1024, 1, 1);
    float turn = 0.0f;
    for (auto _ : state) {
        turn += 0.001f;
        for (std::size_t i = 0; i < quads.size(); ++i)
            quads[i].updateVertices(Vec3(static_cast<float>(i), 2.0f, 1.0f),
                                    turn + static_cast<float>(i) * 0.01f, 1.5f, 0.75f);
        benchmark::DoNotOptimize(quads.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(quads.size()));
}
BENCHMARK(BM_QuadVerticesTurning);

// Copying N sprites into the batch's buffer, with the runs and chunk flushes that takes.
static void BM_QuadBatchBuild(benchmark::State& state) {
    const std::vector<QuadMesh> quads = sprites(static_cast<int>(state.range(0)), 1, 1);
    QuadBatch batch; // headless: vertices go to memory, flushes draw nothing
    for (auto _ : state) {
        drawAll(batch, quads);
        benchmark::DoNotOptimize(batch.getHeadlessVertices());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QuadBatchBuild)->Arg(1000)->Arg(5000)->Arg(20000);

// Clear, N sprites through the quad batch, swap, and wait for the frame to be finished.
static void BM_DrawnFrame(benchmark::State& state) {
    GlScene* scene = glScene();
    if (!scene) {
        state.SkipWithError("no display: the drawn frame needs a window and a GL context");
        return;
    }
    const std::vector<QuadMesh> quads =
        sprites(static_cast<int>(state.range(0)), scene->texture, scene->program);
    QuadBatch& batch = scene->graphics->getQuadBatch();
    platform::PlatformWindow& window = scene->window->getPlatformWindow();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        drawAll(batch, quads);
        window.swapBuffers();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawnFrame)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The graphics system's whole frame with N sprite entities as the game draws them in play
// (editor windows off): corners from the Transforms, the sprite pass, the other passes, the
// swap. The CPU column is the main thread's time.
static void BM_GraphicsFrame(benchmark::State& state) {
    GlScene* scene = glScene();
    if (!scene) {
        state.SkipWithError("no display: the frame needs a window and a GL context");
        return;
    }
    Graphics& graphics = *scene->graphics;
    const auto count = static_cast<int>(state.range(0));
    addSpriteEntities(*scene, count);
    msg::Message editorOff(13);
    graphics.handleMessage(&editorOff);
    for (auto _ : state)
        graphics.update(0.0f, nullptr);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_GraphicsFrame)->Arg(1000)->Unit(benchmark::kMillisecond);

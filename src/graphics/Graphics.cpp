#include "graphics/Graphics.h"

#include <GL/glew.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <iostream>
#include <thread>
#include <utility>

#include "audio/Sound.h"
#include "core/FrameRateController.h"
#include "core/Message.h"
#include "core/ProfileScope.h"
#include "entity/Entity.h"
#include "entity/Transform.h"
#include "graphics/AnimationLibrary.h"
#include "graphics/Animator.h"
#include "graphics/GameCamera.h"
#include "graphics/QuadMesh.h"
#include "graphics/Renderer.h"
#include "graphics/ShaderRegistry.h"
#include "graphics/Text.h"
#include "graphics/TextRenderer.h"
#include "graphics/TextureStore.h"
#include "platform/PlatformEvents.h"
#include "platform/WindowSystem.h"
#include "simulation/BoxShape.h"
#include "simulation/Collider.h"

namespace tork {

namespace {

Graphics* processGraphics = nullptr;

// The scene states in which the game fills the window; every other state shows the editor.
constexpr int SCENE_PLAY = 0;
constexpr int SCENE_GAME_PAUSE = 2;
constexpr int SCENE_START = 3;

constexpr int SLOT_BUCKETS = 8;

const Color OUTLINE_COLOR{0.0f, 1.0f, 0.0f, 1.0f};
const Color DEBUG_LINE_COLOR{1.0f, 101.0f / 255.0f, 47.0f / 255.0f, 1.0f};

enum QueueBit : unsigned { WORLD_DEBUG = 1, DEBUG_LINES = 2 };

} // namespace

Graphics* Graphics::get() {
    return processGraphics;
}

Graphics::Graphics()
    : backgroundQueue(BACKGROUND_QUEUE_LENGTH, nullptr), worldQueue(WORLD_QUEUE_LENGTH, nullptr),
      uiQueue(UI_QUEUE_LENGTH, nullptr), overlayList(OVERLAY_LIST_LENGTH, nullptr),
      worldDebugShapes(WORLD_DEBUG_LENGTH, nullptr), debugLines(DEBUG_LINE_POINTS),
      slotIndexById(SLOT_BUCKETS) {
    slotIndexById.max_load_factor(1.0f);
    uiDebugShapes.reserve(UI_DEBUG_RESERVE);
    processGraphics = this;
}

Graphics::~Graphics() {
    clearEntities();
    if (guiStarted) stopGui();
    if (glReady) releaseResources();
    if (processGraphics == this) processGraphics = nullptr;
    // The batches delete their GL objects as members, while the context still exists: the
    // window system, which owns it, goes after every other system.
}

// --- Start-up ---

void Graphics::init() {
    if (!createGLContext()) return;
    initRenderResources();
    // Quads carry their own alpha; nothing tests depth, quads are drawn in slot order.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    quadBatch.init();
    lineBatch.init();
}

bool Graphics::createGLContext() {
    WindowSystem* windowSystem = WindowSystem::get();
    if (!windowSystem || !windowSystem->isOpen()) {
        std::cerr << "Graphics: cannot create the GL context: there is no window" << std::endl;
        return false;
    }
    platform::PlatformWindow& window = windowSystem->getPlatformWindow();
    // The platform layer names the window and the reason in its own line.
    if (!window.createGLContext() || !window.makeCurrent()) return false;

    glewExperimental = GL_TRUE;
    const GLenum glewResult = glewInit();
    if (glewResult != GLEW_OK) {
        std::cerr << "Error: " << reinterpret_cast<const char*>(glewGetErrorString(glewResult)) << std::endl;
        // Without GLX (SDL on EGL) GLEW still loads the core entry points before it gives up;
        // whether they are there is checked below either way.
        if (glewResult != GLEW_ERROR_NO_GLX_DISPLAY) return false;
    }
    if (!glGenVertexArrays || !glMapBufferRange || !glGenBuffers || !glUseProgram) {
        std::cerr << "Graphics: the GL context lacks vertex arrays or buffer mapping (OpenGL 3.0 or later is "
                     "needed)"
                  << std::endl;
        return false;
    }
    std::cerr << "GLEW version: " << reinterpret_cast<const char*>(glewGetString(GLEW_VERSION)) << std::endl;
    const GLubyte* version = glGetString(GL_VERSION);
    std::cerr << "OpenGL version: " << (version ? reinterpret_cast<const char*>(version) : "unknown")
              << std::endl;
    glReady = true;
    return true;
}

void Graphics::initRenderResources() {
    setFullViewport();
    startGui();
    loadResources();
}

// The GUI polls the pointer once a frame, so its own answer to "is the mouse mine" can be a
// frame old (or older, where the display reports motion late): a wheel turn on a window the
// pointer has just reached would zoom the camera, and one on the view just after leaving a
// window would be lost. The turn's own position, against the windows as last drawn, settles it.
static bool guiWindowAt(const ImVec2& point) {
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context) return false;
    if (ImGui::GetTopMostPopupModal()) return true;
    for (ImGuiWindow* window : context->Windows)
        if (window->Active && !window->Hidden && !(window->Flags & ImGuiWindowFlags_NoMouseInputs) &&
            window->OuterRectClipped.Contains(point))
            return true;
    return false;
}

void Graphics::startGui() {
    platform::PlatformWindow& window = WindowSystem::get()->getPlatformWindow();
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui_ImplSDL2_InitForOpenGL(window.getNativeHandle(), window.getNativeGLContext());
    ImGui_ImplOpenGL3_Init();
    ImGui::StyleColorsDark();
    if (editorGuiSetup) editorGuiSetup();
    // The GUI sees every event first while it is drawn. It consumes only what it holds: keys
    // and text while a field or window has the keyboard, the wheel and buttons while the mouse
    // is over it. Motion and window events always go on, since the window system keeps the
    // mouse position and the client size from them.
    platform::setNativeEventHook([this](const SDL_Event& event) {
        if (!editorUI) return false;
        ImGui_ImplSDL2_ProcessEvent(&event);
        const ImGuiIO& io = ImGui::GetIO();
        switch (platform::classifyNativeEvent(event)) {
        case platform::NativeEventKind::Keyboard:
            return io.WantCaptureKeyboard;
        case platform::NativeEventKind::MouseButtonOrWheel:
            // A wheel turn belongs to the window under it, or to the GUI while a press it began
            // is held; buttons go by the GUI's own answer, which also closes its popups.
            if (const platform::Event wheel = platform::translateEvent(event);
                wheel.type == platform::EventType::MouseWheel)
                return guiWindowAt(ImVec2(static_cast<float>(wheel.x), static_cast<float>(wheel.y))) ||
                       (io.WantCaptureMouse && ImGui::IsAnyMouseDown());
            return io.WantCaptureMouse;
        default:
            return false;
        }
    });
    guiStarted = true;
    std::cerr << "ImGui version: " << ImGui::GetVersion() << std::endl;
}

void Graphics::stopGui() {
    platform::setNativeEventHook(nullptr);
    if (editorGuiClosing) editorGuiClosing();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    guiStarted = false;
    if (editorGuiShutdown) editorGuiShutdown();
}

void Graphics::loadResources() {
    const unsigned cores = std::thread::hardware_concurrency();
    std::cerr << "Number of Cores: " << cores << std::endl;
    TextureStore::setHeadless(false);
    TextureStore::loadTexturesAsync(cores);
    // After the textures: the water program looks up its displacement texture.
    ShaderRegistry& registry = ShaderRegistry::getInstance();
    registry.setHeadless(false);
    GameCamera* camera = GameCamera::getInstance();
    camera->setProjection(PERSP);
    initShaders(registry, camera->perspective, camera->orthographic, camera->view);
    GameCamera::setUniformHook(&setCameraUniforms);
    TextRenderer* text = TextRenderer::getInstance();
    text->setProgram(registry.getShaderId("TextShader"));
    text->loadFont(TextRenderer::FONT_PATH);
    soundsLoaded = Sound::getInstance()->loadSounds();
    // The list loads itself on first use.
    getAnimationLibrary();
    installDrawingHooks();
}

// What the frame needs of the camera, the animators, the shaders and the text renderer; a hook
// that a caller (a test) has set already is kept.
void Graphics::installDrawingHooks() {
    if (!hooks.cameraIsPerspective)
        hooks.cameraIsPerspective = [] { return GameCamera::getInstance()->projection == PERSP; };
    if (!hooks.animate)
        hooks.animate = [](Animator& animator, Renderer& renderer) {
            animator.animate(renderer, FrameRateController::getSteps());
        };
    if (!hooks.runFrameCallbacks)
        hooks.runFrameCallbacks = [] { ShaderRegistry::getInstance().runFrameCallbacks(); };
    if (!hooks.setWaterUniforms)
        hooks.setWaterUniforms = [](const QuadMesh& quad) {
            setWaterUniforms(quad.waterAmplitude, quad.waterFrequency, quad.waterNoise, quad.waterHeight,
                             quad.waterSpeed);
            // The displacement map goes on unit 1 for this run; unit 0 is left active for the batch.
            bindWaterTextures();
        };
    if (!hooks.drawText)
        hooks.drawText = [](const std::string& text, float x, float y, float scale, const Vec3& colour,
                            int align) {
            TextRenderer::getInstance()->drawText(text, x, y, scale, colour, align);
        };
}

void Graphics::releaseResources() {
    GameCamera::setUniformHook(nullptr);
    TextRenderer::getInstance()->release();
    ShaderRegistry& registry = ShaderRegistry::getInstance();
    registry.release();
    TextureStore::freeTextures();
    // Whatever comes after this context (tests, tools) starts from the stores without GL again.
    registry.setHeadless(true);
    TextureStore::setHeadless(true);
}

// --- Before the first frame ---

void Graphics::prepareFirstFrame() {
    if (!glReady) return;
    // The batch's current texture and program decide where the first frame's runs start.
    const unsigned texture = quadBatch.getTextureId();
    const unsigned shader = quadBatch.getShaderId();
    // Quads queued already are the first frame's own; they wait for it.
    if (backgroundCount == 0 && worldCount == 0 && uiCount == 0 && overlayCount == 0) {
        updateQuads();
        drawSpriteLayers();
        drawUIQuads();
        drawOverlay();
    }
    drawTexts();
    if (editorUI && guiStarted) prepareGuiDrawing();
    quadBatch.setTextureId(texture);
    quadBatch.setShaderId(shader);
    glFinish();
}

void Graphics::prepareGuiDrawing() {
    // Makes the GUI's program and font texture, as its first frame would.
    ImGui_ImplOpenGL3_NewFrame();
    const WindowSystem* window = WindowSystem::get();
    const ImVec2 size(static_cast<float>(window ? window->getClientWidth() : 1),
                      static_cast<float>(window ? window->getClientHeight() : 1));
    if (size.x <= 0.0f || size.y <= 0.0f) return;
    ImDrawList list(ImGui::GetDrawListSharedData());
    list._ResetForNewFrame();
    list.PushClipRect(ImVec2(0.0f, 0.0f), size);
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    list.AddRectFilled(ImVec2(0.0f, 0.0f), ImVec2(2.0f, 2.0f), IM_COL32_WHITE);
    ImDrawList* lists[] = {&list};
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.TotalVtxCount = list.VtxBuffer.Size;
    data.TotalIdxCount = list.IdxBuffer.Size;
    data.DisplayPos = ImVec2(0.0f, 0.0f);
    data.DisplaySize = size;
    data.FramebufferScale = ImVec2(1.0f, 1.0f);
    ImGui_ImplOpenGL3_RenderDrawData(&data);
}

// --- One frame ---

void Graphics::update(float dt, int* steps) {
    (void)dt;
    (void)steps;
    static const bool profiled = true;
    ProfileScope scope(getName(), profiled);

    if (glReady) {
        // The colour is set after the clear, so the first frame is cleared with GL's default.
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0.15f, 0.15f, 0.15f, 1.0f);
    }
    updateQuads();
    animate();
    if (hooks.runFrameCallbacks) hooks.runFrameCallbacks();
    drawSpriteLayers();
    drawColliderDebug();
    drawUIDebug();
    drawUIQuads();
    drawTexts();
    drawOverlay();
    drawDebugLines();
    drawEditorUI();
    if (glReady) WindowSystem::get()->getPlatformWindow().swapBuffers();
}

void Graphics::updateQuads() {
    // Inactive renderers too: a renderer switched on later shows where its entity is now.
    for (RenderSlot& slot : slots) {
        if (!slot.transform || !slot.renderer) continue;
        const Vec3 scale = slot.transform->getScale();
        slot.renderer->updateQuad(slot.transform->getPosition(), slot.transform->getRotation(), scale.x,
                                  scale.y);
    }
}

void Graphics::animate() {
    if (!hooks.animate) return;
    for (RenderSlot& slot : slots)
        if (slot.animator && slot.renderer && slot.renderer->active)
            hooks.animate(*slot.animator, *slot.renderer);
}

void Graphics::drawSpriteLayers() {
    for (RenderSlot& slot : slots) {
        Renderer* renderer = slot.renderer;
        if (renderer && renderer->getGameObject() && renderer->getGameObject()->active && renderer->active)
            submitQuad(&renderer->quad);
    }
    drawQueue(backgroundQueue, backgroundCount, Pass::Sprites);
    drawQueue(worldQueue, worldCount, Pass::Sprites);
}

// Quads go out in queue order; the batch splits them into runs of one texture and program.
// In the sprite pass a run of water quads is drawn with the water values of its first quad.
void Graphics::drawQueue(std::vector<QuadMesh*>& queue, int& count, Pass pass) {
    const int queued = count;
    count = 0;
    const unsigned waterShader = pass == Pass::Sprites ? shaderIdOf("WaterShader") : 0u;
    if (waterShader != 0 && hooks.setWaterUniforms)
        quadBatch.setRunHook([this, waterShader](const QuadMesh& quad) {
            if (quad.shaderId == waterShader) hooks.setWaterUniforms(quad);
        });
    drawQuads(queue.data(), queued);
    quadBatch.setRunHook(nullptr);
}

void Graphics::drawQuads(QuadMesh* const* quads, int queued) {
    if (!quadBatch.begin(queued)) return;
    for (int i = 0; i < queued; ++i) {
        // No program (its shader and the default both failed to build): nothing to draw it with.
        if (quads[i]->shaderId == 0) continue;
        quadBatch.submit(quads[i]);
    }
    quadBatch.end();
    quadBatch.flush();
}

void Graphics::drawColliderDebug() {
    const int shapes = worldDebugCount;
    worldDebugCount = 0;
    if (!debugDraw || shapes == 0) return;
    lineBatch.setShaderId(shaderIdOf("LineShader"));
    if (!lineBatch.begin()) return;
    for (int i = 0; i < shapes; ++i)
        lineBatch.addBoxShapeOutline(worldDebugShapes[i], OUTLINE_COLOR);
    lineBatch.end();
    lineBatch.flush();
}

void Graphics::drawUIDebug() {
    if (!debugDraw) return;
    if (!uiDebugShapes.empty()) {
        lineBatch.setShaderId(shaderIdOf("LineShaderUI"));
        if (lineBatch.begin()) {
            for (BoxShape* shape : uiDebugShapes)
                lineBatch.addBoxShapeOutline(shape, OUTLINE_COLOR);
            lineBatch.end();
            lineBatch.flush();
        }
    }
    uiDebugShapes.clear();
}

void Graphics::drawUIQuads() {
    drawQueue(uiQueue, uiCount, Pass::UI);
}

void Graphics::drawTexts() {
    if (!hooks.drawText) return;
    for (RenderSlot& slot : slots) {
        Text* text = slot.text;
        if (!text || !text->getGameObject() || !text->getGameObject()->active || !text->active) continue;
        const Vec3 position = slot.transform ? slot.transform->getPosition() : Vec3();
        hooks.drawText(text->text, position.x + text->offsetX, position.y + text->offsetY, text->fontSize,
                       text->color, 1);
    }
}

void Graphics::drawOverlay() {
    const int queued = overlayCount;
    overlayCount = 0;
    drawQuads(overlayList.data(), queued);
}

void Graphics::drawDebugLines() {
    int points = debugLineCount;
    debugLineCount = 0;
    if (!debugDraw || points == 0) return;
    const bool perspective = hooks.cameraIsPerspective && hooks.cameraIsPerspective();
    lineBatch.setShaderId(shaderIdOf(perspective ? "LineShader" : "LineShaderUI"));
    if (!lineBatch.begin()) return;
    lineBatch.addLines(debugLines.data(), &points, DEBUG_LINE_COLOR);
    lineBatch.end();
    lineBatch.flush();
}

void Graphics::drawEditorUI() {
    if (!editorUI || !guiStarted) return;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    for (auto& window : editorWindows)
        if (window) window();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (editorFrameEnd) editorFrameEnd();
}

unsigned Graphics::shaderIdOf(const char* name) {
    const ShaderRegistry& registry = ShaderRegistry::getInstance();
    return registry.hasShader(name) ? registry.getShaderId(name) : 0u;
}

// --- Messages and viewports ---

void Graphics::handleMessage(msg::Message* message) {
    if (!message) return;
    switch (message->id) {
    case msg::WINDOW_RESIZED: {
        // While the editor is on, its play controls alone choose the viewport ("Fullscreen On
        // Play"): a resize keeps the kind in use at the new size, so a game tested beside the
        // editor windows never jumps to the whole window.
        if (editorUI) {
            if (fullViewportInUse)
                setFullViewport();
            else
                setEditorViewport();
            break;
        }
        const int state = hooks.sceneState ? hooks.sceneState() : SCENE_START;
        if (state == SCENE_PLAY || state == SCENE_GAME_PAUSE)
            setFullViewport();
        else
            setEditorViewport();
        break;
    }
    case msg::EDITOR_UI_OFF:
        editorUI = false;
        break;
    default:
        break;
    }
}

Graphics::Viewport Graphics::fullViewport(int width, int height) {
    return Viewport{0.0f, 0.0f, width, height};
}

Graphics::Viewport Graphics::editorViewport(int width, int height) {
    Viewport viewport;
    viewport.width = (2 * width) / 3;
    viewport.height = (2 * height) / 3;
    viewport.x = static_cast<float>(width / 6);
    viewport.y = static_cast<float>(height / 3 - 17);
    return viewport;
}

void Graphics::setFullViewport() {
    fullViewportInUse = true;
    const WindowSystem* window = WindowSystem::get();
    applyViewport(window ? fullViewport(window->getClientWidth(), window->getClientHeight()) : Viewport{});
}

void Graphics::setEditorViewport() {
    fullViewportInUse = false;
    const WindowSystem* window = WindowSystem::get();
    applyViewport(window ? editorViewport(window->getClientWidth(), window->getClientHeight()) : Viewport{});
}

void Graphics::applyViewport(const Viewport& viewport) {
    viewportWidth = viewport.width;
    viewportHeight = viewport.height;
    viewportX = viewport.x;
    viewportY = viewport.y;
    if (glReady)
        glViewport(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y), viewport.width,
                   viewport.height);
}

// --- Render slots ---

void Graphics::fillSlot(RenderSlot& slot, Entity& entity, bool clearAbsent) {
    slot.transform = entity.getComponent<Transform>();
    if (Renderer* renderer = entity.getComponent<Renderer>())
        slot.renderer = renderer;
    else if (clearAbsent)
        slot.renderer = nullptr;
    if (Animator* animator = entity.getComponent<Animator>())
        slot.animator = animator;
    else if (clearAbsent)
        slot.animator = nullptr;
    if (Text* text = entity.getComponent<Text>())
        slot.text = text;
    else if (clearAbsent)
        slot.text = nullptr;
}

bool Graphics::slotBelongsTo(const RenderSlot& slot, const Entity& entity) {
    const Component* parts[] = {slot.transform, slot.renderer, slot.animator, slot.text};
    for (const Component* part : parts)
        if (part && part->getGameObject() == &entity) return true;
    return false;
}

int Graphics::findSlot(std::uint32_t entityId) const {
    auto it = slotIndexById.find(entityId);
    return it == slotIndexById.end() ? -1 : static_cast<int>(it->second);
}

void Graphics::addEntity(Entity* entity) {
    // Blueprints are templates, never drawn; those read from files share the fade quad's NO_ID.
    if (!entity || entity->isBlueprint) return;
    // Registering twice must not leave a second slot pointing at the same components, which
    // removal by id would never empty.
    auto existing = slotIndexById.find(entity->id);
    if (existing != slotIndexById.end() && slotBelongsTo(slots[existing->second], *entity)) {
        fillSlot(slots[existing->second], *entity, true);
        return;
    }
    // A freed slot is taken whatever the entity carries; only a new slot needs something to draw.
    if (!freeSlots.empty()) {
        const unsigned index = freeSlots.back();
        freeSlots.pop_back();
        fillSlot(slots[index], *entity, true);
        slotIndexById[entity->id] = index;
        return;
    }
    if (!entity->hasComponent<Renderer>() && !entity->hasComponent<Animator>() &&
        !entity->hasComponent<Text>())
        return;
    RenderSlot slot;
    fillSlot(slot, *entity, true);
    slots.push_back(slot);
    slotIndexById[entity->id] = static_cast<unsigned>(slotCount);
    ++slotCount;
}

void Graphics::removeEntity(std::uint32_t entityId) {
    auto it = slotIndexById.find(entityId);
    if (it == slotIndexById.end()) return;
    RenderSlot& slot = slots[it->second];
    slot.renderer = nullptr;
    slot.animator = nullptr;
    slot.text = nullptr;
    freeSlots.push_back(it->second);
    // Forgotten, so a second removal or a refresh cannot reach the slot once another entity has it.
    slotIndexById.erase(it);
}

void Graphics::removeAnimator(std::uint32_t entityId) {
    auto it = slotIndexById.find(entityId);
    if (it != slotIndexById.end()) slots[it->second].animator = nullptr;
}

void Graphics::refreshEntity(Entity* entity) {
    if (!entity || entity->isBlueprint) return;
    // Ids are not unique across everything that is drawn (the fade quad and blueprints read from
    // files all carry NO_ID): only the slot that already holds this entity's components is its own.
    auto it = slotIndexById.find(entity->id);
    if (it != slotIndexById.end() && slotBelongsTo(slots[it->second], *entity))
        fillSlot(slots[it->second], *entity, false);
}

void Graphics::clearEntities() {
    for (RenderSlot& slot : slots) {
        slot.renderer = nullptr;
        slot.animator = nullptr;
        slot.text = nullptr;
    }
    slots.clear();
    slotCount = 0;
    freeSlots.clear();
    slotIndexById.clear();
    // Outlines queued for the next frame name the boxes of colliders that go with the level.
    worldDebugCount = 0;
    uiDebugShapes.clear();
}

// --- Per-frame submissions ---

void Graphics::reportFullQueue(const char* queue, int limit, unsigned bit) {
    if (reportedFullQueues & bit) return;
    reportedFullQueues |= bit;
    std::cerr << "Graphics: the " << queue << " holds " << limit
              << " a frame; further ones are not drawn (reported once)" << std::endl;
}

// A queue starts at its usual length and doubles when a frame needs more: a painted level of
// thousands of tiles must not push its creatures and its UI out of the frame. The longer queue is
// kept, so later frames of the same level allocate nothing.
static void enqueue(std::vector<QuadMesh*>& queue, int& count, QuadMesh* quad) {
    if (static_cast<std::size_t>(count) == queue.size()) queue.resize(queue.size() * 2, nullptr);
    queue[count++] = quad;
}

void Graphics::submitQuad(QuadMesh* quad) {
    if (!quad) return;
    switch (quad->layer) {
    case 0:
        enqueue(backgroundQueue, backgroundCount, quad);
        return;
    case 2:
        enqueue(uiQueue, uiCount, quad);
        return;
    case 3:
        enqueue(overlayList, overlayCount, quad);
        break; // and into the world queue as well
    default:
        break;
    }
    enqueue(worldQueue, worldCount, quad);
}

void Graphics::addDebugShape(BoxShape* shape) {
    if (!shape) return;
    if (worldDebugCount < WORLD_DEBUG_LENGTH - 1)
        worldDebugShapes[worldDebugCount++] = shape;
    else
        reportFullQueue("debug outline list", WORLD_DEBUG_LENGTH - 1, WORLD_DEBUG);
}

void Graphics::addColliderDebugShape(BoxShape* shape, Collider* collider) {
    if (!shape) return;
    const Entity* owner = collider ? collider->getGameObject() : nullptr;
    const Renderer* renderer = owner ? owner->getComponent<Renderer>() : nullptr;
    if (renderer && ShaderRegistry::getInstance().getShaderName(renderer->quad.shaderId) == "UIShader")
        uiDebugShapes.push_back(shape);
    else
        addDebugShape(shape);
}

void Graphics::addDebugLine(const Vector2D::Vector2D& from, const Vector2D::Vector2D& to) {
    if (debugLineCount + 2 > DEBUG_LINE_POINTS) {
        reportFullQueue("debug line list", DEBUG_LINE_POINTS / 2, DEBUG_LINES);
        return;
    }
    debugLines[debugLineCount++] = from;
    debugLines[debugLineCount++] = to;
}

void Graphics::addDebugRect(const Vector2D::Vector2D& a, const Vector2D::Vector2D& b) {
    const Vector2D::Vector2D corner1(b.x, a.y);
    const Vector2D::Vector2D corner2(a.x, b.y);
    addDebugLine(a, corner1);
    addDebugLine(corner1, b);
    addDebugLine(b, corner2);
    addDebugLine(corner2, a);
}

void Graphics::addEditorWindow(std::function<void()> window) {
    editorWindows.push_back(std::move(window));
}

void Graphics::setEditorGuiSetup(std::function<void()> setup) {
    editorGuiSetup = std::move(setup);
    if (guiStarted && editorGuiSetup) editorGuiSetup();
}

void Graphics::setEditorFrameEnd(std::function<void()> frameEnd) {
    editorFrameEnd = std::move(frameEnd);
}

void Graphics::setEditorGuiClosing(std::function<void()> closing) {
    editorGuiClosing = std::move(closing);
}

void Graphics::setEditorGuiShutdown(std::function<void()> shutdown) {
    editorGuiShutdown = std::move(shutdown);
}

bool Graphics::guiTakesText() const {
    return editorUI && ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput;
}

bool Graphics::guiWantsMouse() const {
    return editorUI && ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureMouse;
}

} // namespace tork

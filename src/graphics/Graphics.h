// The graphics system: owns the GL context and the GUI, keeps every registered entity's
// components in render slots and draws each frame: quads by layer through the quad batch,
// debug outlines and lines through the line batch, texts, the overlay and the editor windows.
// The bookkeeping (slots, queues, layers, runs) works without a context, so tests can check
// what would be drawn; every GL call waits for init() to have made the context.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ISystem.h"
#include "core/Vector2D.h"
#include "core/Vector3D.h"
#include "graphics/LineBatch.h"
#include "graphics/QuadBatch.h"
#include "graphics/RenderSlot.h"

namespace tork {

class Animator;
class BoxShape;
class Collider;
class Entity;
class QuadMesh;
class Renderer;

class Graphics : public system::ISystem {
public:
    // Starting lengths of the quad queues, which grow when a frame needs more, and fixed lengths
    // of the debug lists, which hold one entry fewer than their length.
    static constexpr int BACKGROUND_QUEUE_LENGTH = 20;
    static constexpr int WORLD_QUEUE_LENGTH = 1100;
    static constexpr int UI_QUEUE_LENGTH = 1000;
    static constexpr int OVERLAY_LIST_LENGTH = 1000;
    static constexpr int WORLD_DEBUG_LENGTH = 1000;
    static constexpr int DEBUG_LINE_POINTS = 1000; // 500 segments a frame
    static constexpr int UI_DEBUG_RESERVE = 100;

    // What other systems provide to a frame. Each is optional: an empty one gives the stated
    // fallback, so the system draws with whatever exists.
    struct Hooks {
        // The current scene's state; without it, the start state (3).
        std::function<int()> sceneState;
        // Whether the game camera uses its perspective projection; without it, orthographic.
        std::function<bool()> cameraIsPerspective;
        // One frame of an Animator whose Renderer is active: advance, follow the Renderer's
        // texture state and give the Renderer the current frame's texture rectangle.
        std::function<void(Animator& animator, Renderer& renderer)> animate;
        // The shader registry's per-frame callbacks (the water time).
        std::function<void()> runFrameCallbacks;
        // Uploads a water quad's five values to the water program before its run is drawn.
        std::function<void(const QuadMesh& quad)> setWaterUniforms;
        // The text renderer: draws text line by line from (x, y); align 1 centres each line on x.
        std::function<void(const std::string& text, float x, float y, float scale, const Vec3& color,
                           int align)>
            drawText;
    };

    Graphics();
    ~Graphics() override;
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // The graphics system constructed last and not yet destroyed; null when there is none.
    static Graphics* get();

    void handleMessage(msg::Message* message) override;
    void update(float dt, int* steps) override;
    std::string getName() const override { return "Graphics"; }
    // Creates the GL context on the window system's window, starts the GUI, has the resources
    // loaded, switches on alpha blending and creates the batches. When no context can be made
    // the rest is skipped and isReady() stays false.
    void init() override;
    // Draws what the first frame will draw into the back buffer, which that frame clears before
    // it draws, and waits for it: the software GL compiles its code for each program and state at
    // the first draw with them, and that is better done while start-up waits anyway. Nothing is
    // presented, animated or taken out of a per-frame list.
    void prepareFirstFrame() override;
    // The context exists and GL can be called.
    bool isReady() const { return glReady; }

    // --- Render slots ---

    // Registers an entity with a Renderer, Animator or Text (else nothing), reusing the most
    // recently freed slot first. An entity already registered keeps its slot, brought up to date.
    // A blueprint is never registered.
    void addEntity(Entity* entity);
    // Empties the id's slot for reuse and forgets the id. An id without a slot does nothing.
    void removeEntity(std::uint32_t entityId);
    // Clears only the slot's Animator; an id without a slot does nothing.
    void removeAnimator(std::uint32_t entityId);
    // Points the entity's slot at its current Transform and at each of Renderer, Animator and
    // Text it has (absent ones are left as they were). An entity without a slot of its own (a
    // blueprint, or one whose id another entity's slot is registered under) is ignored.
    void refreshEntity(Entity* entity);
    // Forgets every slot and every id, and the debug outlines queued since the last draw.
    void clearEntities();

    // --- Per-frame submissions ---

    // Queues a quad by its layer: 0 background, 2 UI, 3 world and overlay, anything else world.
    // A queue holds every quad of the frame.
    void submitQuad(QuadMesh* quad);
    void addDebugShape(BoxShape* shape);
    // UI colliders (their entity's Renderer uses "UIShader") are outlined in screen space.
    void addColliderDebugShape(BoxShape* shape, Collider* collider);
    // Segments beyond 500 in one frame are dropped.
    void addDebugLine(const Vector2D::Vector2D& from, const Vector2D::Vector2D& to);
    // The rectangle with corners a and b, as four segments.
    void addDebugRect(const Vector2D::Vector2D& a, const Vector2D::Vector2D& b);

    // --- Viewports ---

    struct Viewport {
        float x = 0.0f;
        float y = 0.0f;
        int width = 0;
        int height = 0;
    };
    // The whole client area / the editor's centre area, for a client area of width x height.
    static Viewport fullViewport(int width, int height);
    static Viewport editorViewport(int width, int height);
    // Set the viewport from the window system's client size (0 x 0 without one).
    void setFullViewport();
    void setEditorViewport();
    int getViewportWidth() const { return viewportWidth; }
    int getViewportHeight() const { return viewportHeight; }
    float getViewportX() const { return viewportX; }
    float getViewportY() const { return viewportY; }

    // --- Settings and seams ---

    void setDebugDraw(bool on) { debugDraw = on; }
    bool getDebugDraw() const { return debugDraw; }
    bool isEditorUIOn() const { return editorUI; }
    // A GUI window drawn every frame while the editor is on, after those added before it.
    void addEditorWindow(std::function<void()> window);
    // The editor's own GUI set-up (settings handlers), run once the GUI context and its style
    // exist and before the first GUI frame; when the GUI is already running, at once.
    void setEditorGuiSetup(std::function<void()> setup);
    // Runs after each editor frame's GUI pass (render included): what the windows asked to
    // destroy is destroyed here, never while the GUI walks the frame.
    void setEditorFrameEnd(std::function<void()> frameEnd);
    // Runs while the GUI context still exists, just before the GUI shuts down: the last moment
    // its settings can be saved.
    void setEditorGuiClosing(std::function<void()> closing);
    // Runs once the GUI context is gone (its settings written for the last time).
    void setEditorGuiShutdown(std::function<void()> shutdown);
    // The editor GUI is drawn and a text field in it is being typed into: keys typed there are
    // not meant for the game. A window that merely has the focus keeps no key from the game.
    bool guiTakesText() const;
    // The editor GUI is drawn and wants the mouse (the pointer is over one of its windows, or
    // a press began on one): clicks and wheel turns there are not meant for the game.
    bool guiWantsMouse() const;
    Hooks& getHooks() { return hooks; }

    // --- Inspection (tests, editor diagnostics) ---

    const std::vector<RenderSlot>& getSlots() const { return slots; }
    // The slot index of a registered id; -1 when the id has none.
    int findSlot(std::uint32_t entityId) const;
    std::size_t getRegisteredIdCount() const { return slotIndexById.size(); }
    const std::deque<unsigned>& getFreeSlots() const { return freeSlots; }
    int getSlotCount() const { return slotCount; }
    const std::vector<QuadMesh*>& getBackgroundQueue() const { return backgroundQueue; }
    const std::vector<QuadMesh*>& getWorldQueue() const { return worldQueue; }
    const std::vector<QuadMesh*>& getUIQueue() const { return uiQueue; }
    const std::vector<QuadMesh*>& getOverlayList() const { return overlayList; }
    int getBackgroundCount() const { return backgroundCount; }
    int getWorldCount() const { return worldCount; }
    int getUICount() const { return uiCount; }
    int getOverlayCount() const { return overlayCount; }
    int getWorldDebugCount() const { return worldDebugCount; }
    std::size_t getUIDebugCount() const { return uiDebugShapes.size(); }
    int getDebugLineCount() const { return debugLineCount; }
    QuadBatch& getQuadBatch() { return quadBatch; }
    LineBatch& getLineBatch() { return lineBatch; }

private:
    enum class Pass { Sprites, UI };

    bool createGLContext();
    void initRenderResources();
    // Has the texture store, the shader registry, the glyph atlas, the sound tracks and the
    // animation list loaded, in that order.
    void loadResources();
    void installDrawingHooks();
    // Gives back what loadResources took, in reverse order.
    void releaseResources();
    void startGui();
    void stopGui();

    void updateQuads();
    void animate();
    void drawSpriteLayers();
    void drawQueue(std::vector<QuadMesh*>& queue, int& count, Pass pass);
    // One mapping of the quad batch sized to the quads, drawn run by run.
    void drawQuads(QuadMesh* const* quads, int queued);
    void drawColliderDebug();
    void drawUIDebug();
    void drawUIQuads();
    void drawTexts();
    void drawOverlay();
    void drawDebugLines();
    void drawEditorUI();
    // One small rectangle through the GUI's renderer, without a GUI frame.
    void prepareGuiDrawing();
    void applyViewport(const Viewport& viewport);
    // The program registered under name; 0 when the registry does not know it.
    static unsigned shaderIdOf(const char* name);
    // Sets the slot's pointers from the entity: Transform always, each of the other three only
    // when present, or, with clearAbsent, null when absent.
    static void fillSlot(RenderSlot& slot, Entity& entity, bool clearAbsent);
    static bool slotBelongsTo(const RenderSlot& slot, const Entity& entity);
    void reportFullQueue(const char* queue, int limit, unsigned bit);

    QuadBatch quadBatch;
    LineBatch lineBatch;
    std::vector<QuadMesh*> backgroundQueue;
    std::vector<QuadMesh*> worldQueue;
    std::vector<QuadMesh*> uiQueue;
    std::vector<QuadMesh*> overlayList;
    std::vector<BoxShape*> worldDebugShapes;
    std::vector<BoxShape*> uiDebugShapes;
    std::vector<Vector2D::Vector2D> debugLines;
    std::vector<RenderSlot> slots;
    std::unordered_map<std::uint32_t, unsigned> slotIndexById;
    std::deque<unsigned> freeSlots;
    int backgroundCount = 0;
    int worldCount = 0;
    int uiCount = 0;
    int overlayCount = 0;
    int worldDebugCount = 0;
    int debugLineCount = 0;
    int slotCount = 0;
    std::vector<std::function<void()>> editorWindows;
    std::function<void()> editorGuiSetup;
    std::function<void()> editorFrameEnd;
    std::function<void()> editorGuiClosing;
    std::function<void()> editorGuiShutdown;
    bool debugDraw = false;
    bool editorUI = true;
    int viewportWidth = 0;
    int viewportHeight = 0;
    float viewportX = 0.0f;
    float viewportY = 0.0f;
    bool fullViewportInUse = false; // which of the two the last set viewport was

    Hooks hooks;
    bool glReady = false;
    bool guiStarted = false;
    bool soundsLoaded = false;
    unsigned reportedFullQueues = 0; // one bit per queue already reported
};

} // namespace tork

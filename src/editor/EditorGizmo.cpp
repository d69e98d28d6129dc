#include "editor/EditorGizmo.h"

#include <imgui.h>

#include <cmath>

#include "core/Vector2D.h"
#include "core/Vector3D.h"
#include "editor/EditorState.h"
#include "editor/ViewPointer.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/Transform.h"
#include "graphics/Graphics.h"
#include "graphics/QuadMesh.h"
#include "graphics/Renderer.h"
#include "platform/InputSystem.h"
#include "simulation/AABB.h"
#include "simulation/Collider.h"
#include "simulation/Tiles.h"

namespace tork {

bool transformFieldActive = false;

namespace {

constexpr int KEY_LEFT_MOUSE = 1;
constexpr int KEY_SHIFT = 16;
constexpr int KEY_CONTROL = 17;

// The pointer at the previous step of a drag, in viewport coordinates: each entity carries it
// onto its own plane, so an entity follows the pointer at whatever depth it is drawn.
float dragStartX = 0.0f;
float dragStartY = 0.0f;
// The outline: two corners; all zeros is "nothing handled".
Vec3 boxMin;
Vec3 boxMax;
bool showSelectionBox = false;

void resetBox() {
    boxMin = Vec3();
    boxMax = Vec3();
}

// The entity's pick box: Renderer size times the Transform's scale, centred on its position. A
// negative scale mirrors the sprite (a creature facing left); its box is as large as ever.
bool pickBox(const Entity& entity, Vec3& min, Vec3& max) {
    Renderer* renderer = entity.getComponent<Renderer>();
    const Transform* transform = entity.getComponent<Transform>();
    if (!renderer || !transform) return false;
    const Vec3 p = transform->getPosition();
    const Vec3 s = transform->getScale();
    const float halfW = std::fabs(renderer->getQuad()->width * s.x * 0.5f);
    const float halfH = std::fabs(renderer->getQuad()->height * s.y * 0.5f);
    min = Vec3(p.x - halfW, p.y - halfH, 0.0f);
    max = Vec3(p.x + halfW, p.y + halfH, 0.0f);
    return true;
}

void centreBoxOn(const Entity& entity) {
    const Transform* transform = entity.getComponent<Transform>();
    if (!transform) return;
    Vec3 min;
    Vec3 max;
    Vec3 half((boxMax.x - boxMin.x) * 0.5f, (boxMax.y - boxMin.y) * 0.5f, 0.0f);
    if (pickBox(entity, min, max)) half = Vec3((max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f, 0.0f);
    const Vec3 p = transform->getPosition();
    boxMin = Vec3(p.x - half.x, p.y - half.y, 0.0f);
    boxMax = Vec3(p.x + half.x, p.y + half.y, 0.0f);
}

// The pointer on the entity's plane now, and where the drag's previous step was on it.
struct DragStep {
    Vec3 now;
    Vec3 before;
};

bool dragStep(const Entity& entity, float ndcX, float ndcY, DragStep& step) {
    return editor::viewPointOnEntityPlane(entity, ndcX, ndcY, step.now) &&
           editor::viewPointOnEntityPlane(entity, dragStartX, dragStartY, step.before);
}

// The pointer is taken onto each entity's own plane and through the matrix it is drawn with,
// so the entity under the pointer on screen is the one picked.
void pick(const std::vector<Entity*>& entities, float ndcX, float ndcY, bool ctrl) {
    Entity* top = nullptr;
    for (auto it = entities.rbegin(); it != entities.rend() && !top; ++it) {
        Vec3 min;
        Vec3 max;
        Vec3 mouse;
        if (*it && pickBox(**it, min, max) && editor::viewPointOnEntityPlane(**it, ndcX, ndcY, mouse) &&
            mouse.x >= min.x && mouse.x <= max.x && mouse.y >= min.y && mouse.y <= max.y)
            top = *it;
    }
    if (!top) {
        resetBox();
        EditorState::clearSelection();
        // Empty space leaves nothing to show: no scene entity and no prefab.
        EditorState::sceneSelection = false;
        return;
    }
    // A picked entity is shown in the inspector as it is marked in the hierarchy, in place of a
    // prefab picked before or of the nothing that a click in empty space left.
    if (!EditorState::sceneSelection) {
        EditorState::clearPrefabMarks();
        EditorState::sceneSelection = true;
    }
    if (top->selected && ctrl) {
        top->selected = false;
        resetBox();
        showSelectionBox = true;
        return;
    }
    if (!ctrl || top->selected) EditorState::clearSceneMarks();
    top->selected = true;
    pickBox(*top, boxMin, boxMax);
    showSelectionBox = true;
}

void startDrag(float ndcX, float ndcY) {
    dragStartX = ndcX;
    dragStartY = ndcY;
}

// q × s with q the coordinate divided by s, the fraction dropped toward zero.
float snapToGrid(int coordinate, int step) {
    return static_cast<float>((coordinate / step) * step);
}

} // namespace

void updateEditorGizmo() {
    if (EditorState::sceneSelection) showSelectionBox = true;
    const ImGuiIO& io = ImGui::GetIO();
    float ndcX = 0.0f;
    float ndcY = 0.0f;
    if (io.WantCaptureMouse) {
        // Only a field being typed into takes the tool back: a window that merely has the
        // focus leaves the tool and its keys alone.
        if (io.WantTextInput) EditorState::gizmoMode = SELECT;
    } else if (editor::pointerInViewport(ndcX, ndcY)) {
        const input::InputSystem* input = input::InputSystem::get();
        factory::EntityFactory* factory = factory::EntityFactory::get();
        if (EditorState::playState == PLAY)
            showSelectionBox = false;
        else
            resetBox();
        if (input && factory) {
            if (!io.WantTextInput && input->getKeyTrigger(KEY_SHIFT))
                EditorState::snapping = !EditorState::snapping;
            const bool pressed = input->getKeyTrigger(KEY_LEFT_MOUSE);
            const bool held = input->getKeyDown(KEY_LEFT_MOUSE);
            const std::vector<Entity*> entities = factory->getActiveEntities();
            switch (EditorState::gizmoMode) {
            case SELECT:
                if (pressed) pick(entities, ndcX, ndcY, input->getKeyDown(KEY_CONTROL));
                break;
            case MOVE:
                if (pressed) startDrag(ndcX, ndcY);
                if (held) {
                    EditorState::clampSnapStep();
                    const int step = EditorState::snapStep;
                    for (Entity* entity : entities) {
                        if (!entity || !entity->selected || transformFieldActive) continue;
                        Transform* transform = entity->getComponent<Transform>();
                        DragStep drag;
                        if (!transform || !dragStep(*entity, ndcX, ndcY, drag)) continue;
                        const Vec3 delta(drag.now.x - drag.before.x, drag.now.y - drag.before.y, 0.0f);
                        // The tiles are entities of their own, not children: they go by the
                        // distance the owner went.
                        Tiles* tiles = entity->getComponent<Tiles>();
                        if (EditorState::snapping) {
                            const Vec3 before = transform->getPosition();
                            const Vec3 cursor = editor::wholeUnits(drag.now);
                            // The grid is in the entity's plane: a snap never changes its depth,
                            // so in perspective it stays under the pointer.
                            const Vec3 target(snapToGrid(static_cast<int>(cursor.x), step),
                                              snapToGrid(static_cast<int>(cursor.y), step), before.z);
                            transform->setPositionRecursive(target);
                            if (tiles) tiles->move(Vec3(target.x - before.x, target.y - before.y, 0.0f));
                        } else {
                            transform->move(delta);
                            if (tiles) tiles->move(delta);
                        }
                        if (Collider* collider = entity->getComponent<Collider>())
                            collider->update(transform->getPosition());
                        centreBoxOn(*entity);
                    }
                    startDrag(ndcX, ndcY);
                }
                break;
            case SCALE:
                if (pressed) {
                    startDrag(ndcX, ndcY);
                    resetBox();
                }
                if (held) {
                    for (Entity* entity : entities) {
                        if (!entity || !entity->selected || !entity->hasComponent<Renderer>()) continue;
                        Transform* transform = entity->getComponent<Transform>();
                        DragStep drag;
                        if (!transform || !dragStep(*entity, ndcX, ndcY, drag)) continue;
                        transform->scaleBy(Vec2((drag.now.x - drag.before.x) / 100.0f,
                                                (drag.now.y - drag.before.y) / 100.0f));
                        pickBox(*entity, boxMin, boxMax);
                    }
                    startDrag(ndcX, ndcY);
                }
                break;
            case ROTATE:
                if (pressed) startDrag(ndcX, ndcY);
                if (held) {
                    for (Entity* entity : entities) {
                        if (!entity || !entity->selected) continue;
                        Transform* transform = entity->getComponent<Transform>();
                        DragStep drag;
                        if (!transform || !dragStep(*entity, ndcX, ndcY, drag)) continue;
                        // A hundred world units of pointer travel turn by one radian, the
                        // Transform's unit.
                        transform->rotate((drag.now.x - drag.before.x) / 100.0f, -1.0f);
                        if (Collider* collider = entity->getComponent<Collider>())
                            collider->update(transform->getPosition());
                    }
                    startDrag(ndcX, ndcY);
                }
                break;
            }
        }
    }
    if (EditorState::playState == STOP && showSelectionBox)
        if (Graphics* graphics = Graphics::get())
            graphics->addDebugRect(Vector2D::Vector2D(boxMin.x, boxMin.y),
                                   Vector2D::Vector2D(boxMax.x, boxMax.y));
}

} // namespace tork

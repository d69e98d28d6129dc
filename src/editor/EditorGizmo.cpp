#include "editor/EditorGizmo.h"

#include <imgui.h>

#include "core/Vector2D.h"
#include "core/Vector3D.h"
#include "editor/EditorState.h"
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

Vec3 dragStart;
// The outline: two corners; all zeros is "nothing handled".
Vec3 boxMin;
Vec3 boxMax;
bool showSelectionBox = false;

void resetBox() {
    boxMin = Vec3();
    boxMax = Vec3();
}

// The entity's pick box: Renderer size times the Transform's scale, centred on its position.
bool pickBox(const Entity& entity, Vec3& min, Vec3& max) {
    Renderer* renderer = entity.getComponent<Renderer>();
    const Transform* transform = entity.getComponent<Transform>();
    if (!renderer || !transform) return false;
    const Vec3 p = transform->getPosition();
    const Vec3 s = transform->getScale();
    const float halfW = renderer->getQuad()->width * s.x * 0.5f;
    const float halfH = renderer->getQuad()->height * s.y * 0.5f;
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

void pick(const std::vector<Entity*>& entities, const Vec3& mouse, bool ctrl) {
    Entity* top = nullptr;
    for (auto it = entities.rbegin(); it != entities.rend() && !top; ++it) {
        Vec3 min;
        Vec3 max;
        if (*it && pickBox(**it, min, max) && mouse.x >= min.x && mouse.x <= max.x && mouse.y >= min.y &&
            mouse.y <= max.y)
            top = *it;
    }
    if (!top) {
        resetBox();
        EditorState::clearSelection();
        // Picking never turns the scene selection on; empty space turns it off.
        EditorState::sceneSelection = false;
        return;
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

// q × s with q the coordinate divided by s, the fraction dropped toward zero.
float snapToGrid(int coordinate, int step) {
    return static_cast<float>((coordinate / step) * step);
}

} // namespace

void updateEditorGizmo() {
    if (EditorState::sceneSelection) showSelectionBox = true;
    const ImGuiIO& io = ImGui::GetIO();
    if (io.WantCaptureMouse) {
        if (ImGui::IsWindowFocused(ImGuiFocusedFlags_AnyWindow) || ImGui::IsAnyItemActive())
            EditorState::gizmoMode = SELECT;
    } else {
        const input::InputSystem* input = input::InputSystem::get();
        factory::EntityFactory* factory = factory::EntityFactory::get();
        if (EditorState::playState == PLAY)
            showSelectionBox = false;
        else
            resetBox();
        if (input && factory) {
            if (input->getKeyTrigger(KEY_SHIFT)) EditorState::snapping = !EditorState::snapping;
            const Point cursor = input->getCursorPosition(true);
            const Vec3 mouse(static_cast<float>(cursor.x), static_cast<float>(cursor.y), 0.0f);
            const bool pressed = input->getKeyTrigger(KEY_LEFT_MOUSE);
            const bool held = input->getKeyDown(KEY_LEFT_MOUSE);
            const std::vector<Entity*> entities = factory->getActiveEntities();
            switch (EditorState::gizmoMode) {
            case SELECT:
                if (pressed) pick(entities, mouse, input->getKeyDown(KEY_CONTROL));
                break;
            case MOVE:
                if (pressed) dragStart = mouse;
                if (held) {
                    const Vec3 delta(mouse.x - dragStart.x, mouse.y - dragStart.y, 0.0f);
                    EditorState::clampSnapStep();
                    const int step = EditorState::snapStep;
                    for (Entity* entity : entities) {
                        if (!entity || !entity->selected || transformFieldActive) continue;
                        Transform* transform = entity->getComponent<Transform>();
                        if (!transform) continue;
                        // The tiles are entities of their own, not children: they go by the
                        // distance the owner went.
                        Tiles* tiles = entity->getComponent<Tiles>();
                        if (EditorState::snapping) {
                            const Vec3 before = transform->getPosition();
                            const Vec3 target(snapToGrid(cursor.x, step), snapToGrid(cursor.y, step), 0.0f);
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
                    dragStart = mouse;
                }
                break;
            case SCALE:
                if (pressed) {
                    dragStart = mouse;
                    resetBox();
                }
                if (held) {
                    const Vec2 factor((mouse.x - dragStart.x) / 100.0f, (mouse.y - dragStart.y) / 100.0f);
                    for (Entity* entity : entities) {
                        if (!entity || !entity->selected || !entity->hasComponent<Renderer>()) continue;
                        Transform* transform = entity->getComponent<Transform>();
                        if (!transform) continue;
                        transform->scaleBy(factor);
                        pickBox(*entity, boxMin, boxMax);
                    }
                    dragStart = mouse;
                }
                break;
            case ROTATE:
                if (pressed) dragStart = mouse;
                if (held) {
                    const float turn = (mouse.x - dragStart.x) / 100.0f;
                    for (Entity* entity : entities) {
                        if (!entity || !entity->selected) continue;
                        Transform* transform = entity->getComponent<Transform>();
                        if (!transform) continue;
                        transform->rotate(turn, -1.0f);
                        if (Collider* collider = entity->getComponent<Collider>())
                            collider->update(transform->getPosition());
                    }
                    dragStart = mouse;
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

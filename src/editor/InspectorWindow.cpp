#include "editor/InspectorWindow.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <typeindex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "audio/AudioComponent.h"
#include "core/Random.h"
#include "editor/EditorActions.h"
#include "editor/EditorState.h"
#include "editor/GuiProbe.h"
#include "editor/InstanceEditCheck.h"
#include "editor/PanelState.h"
#include "editor/PanelWidgets.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/Transform.h"
#include "graphics/Animator.h"
#include "graphics/Camera.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "graphics/Text.h"
#include "platform/InputSystem.h"
#include "scripting/Script.h"
#include "simulation/AI.h"
#include "simulation/Body.h"
#include "simulation/Collider.h"
#include "simulation/ElevatorComponent.h"
#include "simulation/Goo.h"
#include "simulation/Lure.h"
#include "simulation/ParticleEmitter.h"
#include "simulation/ParticleSystem.h"
#include "simulation/PressurePlateComponent.h"

namespace tork {

namespace {

constexpr int KEY_DELETE = 46;
constexpr int NAME_BUFFER = 100;

const char* const COMPONENT_KINDS[] = {"AI",
                                       "Animation",
                                       "Audio",
                                       "Body",
                                       "Camera",
                                       "Collider",
                                       "Render",
                                       "Transform",
                                       "Goo",
                                       "ElevatorComponent",
                                       "Lure",
                                       "PressurePlateComponent",
                                       "Script",
                                       "Text",
                                       "ParticleEmitter"};
constexpr int COMPONENT_KIND_COUNT = static_cast<int>(sizeof COMPONENT_KINDS / sizeof COMPONENT_KINDS[0]);

int addComponentChoice = -1;
char nameBuffer[NAME_BUFFER];
char prefabBuffer[NAME_BUFFER];

// Names of 100 characters or more do not fit the field: they are shown read-only, never cut.
void nameField(const char* label, std::string& value, char (&buffer)[NAME_BUFFER]) {
    if (value.size() >= NAME_BUFFER) {
        ImGui::TextWrapped("%s: %s", label, value.c_str());
        return;
    }
    std::snprintf(buffer, sizeof buffer, "%s", value.c_str());
    if (ImGui::InputText(label, buffer, sizeof buffer)) value = buffer;
    editor::probeItem(label);
}

void drawNameFields(Entity& entity) {
    ImGui::PushID(&entity);
    nameField("Name", entity.name, nameBuffer);
    nameField("Prefab", entity.prefabName, prefabBuffer);
    ImGui::PopID();
}

// The panel that held the GUI's active widget (a field being dragged or typed into) at the end
// of a frame.
struct HeldPanel {
    const Entity* entity = nullptr;
    const Component* component = nullptr;
    ImGuiID widget = 0;
    int frame = -1;
};
HeldPanel heldBefore; // found in an earlier frame
HeldPanel heldNow;    // found in this frame

// Input that can start an edit in this frame: a button pressed or let go, a key pressed, a
// character typed, a widget activated from the keyboard.
bool newInput() {
    const ImGuiIO& io = ImGui::GetIO();
    for (int button = 0; button < IM_ARRAYSIZE(io.MouseDown); ++button)
        if (io.MouseClicked[button] || io.MouseReleased[button]) return true;
    if (!io.InputQueueCharacters.empty() || io.MouseWheel != 0.0f || io.MouseWheelH != 0.0f) return true;
    for (const float held : io.KeysDownDuration)
        if (held == 0.0f) return true;
    const ImGuiContext& g = *GImGui;
    return g.NavActivateId != 0 || g.NavActivatePressedId != 0 || g.NavActivateInputId != 0;
}

// Which of the entity's panels can change a value in this frame, for the check of an instance's
// edits: without new input only the widget that is already held can, so the check need not
// write the other components out every frame of a drag (a field of tiles is as large as a
// level). False: none can; else *only is that panel's component, or null for every panel.
bool panelsThatCanEdit(const Entity& entity, const Entity::ComponentMap& components, const Component** only) {
    if (heldNow.frame != ImGui::GetFrameCount()) {
        heldBefore = heldNow;
        heldNow = HeldPanel{};
        heldNow.frame = ImGui::GetFrameCount();
    }
    *only = nullptr;
    if (newInput()) return true;
    const ImGuiID active = GImGui->ActiveId;
    if (active == 0 || heldBefore.widget != active || heldBefore.frame != ImGui::GetFrameCount() - 1)
        return false;
    if (heldBefore.entity != &entity) return false;
    for (const auto& entry : components)
        if (entry.second == heldBefore.component) *only = entry.second;
    return true;
}

void drawPanels(Entity& entity, bool inChild) {
    ImGui::Separator();
    const Entity::ComponentMap components = entity.getComponents();
    if (inChild)
        ImGui::BeginChild("Inspector",
                          ImVec2(ImGui::GetContentRegionAvail().x, ImGui::GetWindowHeight() - 145.0f), false,
                          ImGuiWindowFlags_NoScrollbar);
    const Component* only = nullptr;
    std::optional<editor::InstanceEditCheck> edits;
    if (panelsThatCanEdit(entity, components, &only)) edits.emplace(entity, only);
    const ImGuiContext& g = *GImGui;
    for (const auto& entry : components) {
        if (!entry.second) continue;
        const ImGuiID activeBefore = g.ActiveId;
        const ImGuiID aliveBefore = g.ActiveIdIsAlive;
        ImGui::PushID(entry.second);
        entry.second->drawInspector();
        ImGui::PopID();
        // The panel drew the active widget, or made a widget active.
        if (g.ActiveId != 0 &&
            (g.ActiveId != activeBefore || (g.ActiveIdIsAlive == g.ActiveId && aliveBefore != g.ActiveId)))
            heldNow = HeldPanel{&entity, entry.second, g.ActiveId, ImGui::GetFrameCount()};
        ImGui::Separator();
    }
    if (edits) edits->finish();
    if (inChild) ImGui::EndChild();
    ImGui::Separator();
}

void drawAddComponent(Entity& entity, bool prefabMode) {
    ImGui::PushID(&entity);
    if (ImGui::Button("Add Component", ImVec2(ImGui::GetContentRegionAvail().x, 30.0f)))
        ImGui::OpenPopup("select component");
    editor::probeItem("Add Component");
    if (ImGui::BeginPopup("select component")) {
        ImGui::Text("Select A component");
        ImGui::Separator();
        for (int i = 0; i < COMPONENT_KIND_COUNT; ++i) {
            if (ImGui::Selectable(COMPONENT_KINDS[i])) addComponentChoice = i;
            editor::probeItem(COMPONENT_KINDS[i]);
        }
        ImGui::EndPopup();
    }
    ImGui::PopID();
    if (addComponentChoice == -1) return;
    const int kind = addComponentChoice;
    addComponentChoice = -1;
    EditorActions::deferForEntity(&entity, [kind, prefabMode](Entity& target) {
        std::cout << addComponentKind(target, kind, prefabMode) << std::flush;
    });
}

// The entity and its descendants, each once, children before their parents and in their order.
// The walk keeps its own stack: a chain of parents may be as deep as the level is long.
std::vector<Entity*> subtree(Entity& root) {
    std::vector<Entity*> order;
    std::unordered_set<const Entity*> seen;
    std::vector<Entity*> pending{&root};
    while (!pending.empty()) {
        Entity* entity = pending.back();
        pending.pop_back();
        if (!seen.insert(entity).second) continue;
        order.push_back(entity);
        for (Entity* child : entity->children)
            if (child) pending.push_back(child);
    }
    // Parents before children, the last child first: reversed, each child before its parent.
    std::reverse(order.begin(), order.end());
    return order;
}

void deleteTree(Entity& root) {
    if (Entity* parent = root.parent) {
        parent->children.erase(std::remove(parent->children.begin(), parent->children.end(), &root),
                               parent->children.end());
        auto id =
            std::find(parent->childIds.begin(), parent->childIds.end(), static_cast<std::int32_t>(root.id));
        if (id != parent->childIds.end()) parent->childIds.erase(id);
        root.parent = nullptr;
    }
    const std::vector<Entity*> leaving = subtree(root);
    Graphics* graphics = Graphics::get();
    for (Entity* entity : leaving) {
        // Already leaving with the tree: no parent's list to edit.
        entity->parent = nullptr;
        entity->children.clear();
        entity->childIds.clear();
        entity->selected = false;
        // An animation editor left open for it would go to whatever entity comes next at its address.
        if (editor::animationEditorEntity == entity) {
            editor::animationEditorOpen = false;
            editor::animationEditorEntity = nullptr;
        }
        if (graphics && entity->hasComponent<Animator>()) graphics->removeAnimator(entity->id);
        // The factory frees a Renderer's slot; a lone Text's slot is freed here. Freeing is by id
        // and an id without a slot is left alone, so a slot is never freed twice.
        if (graphics && !entity->hasComponent<Renderer>() && entity->hasComponent<Text>())
            graphics->removeEntity(entity->id);
    }
    factory::EntityFactory* factory = factory::EntityFactory::get();
    if (!factory) return;
    factory->destroyAll(leaving);
    // The collision system names the ground of each dynamic collider only at its next pass; until
    // then no creature may stand on an entity that has left the level.
    const std::unordered_set<const Entity*> gone(leaving.begin(), leaving.end());
    for (Entity* other : factory->getActiveEntities())
        if (Collider* collider = other ? other->getComponent<Collider>() : nullptr)
            if (gone.count(collider->collidingWith)) collider->collidingWith = nullptr;
}

void writePrefab(Entity& entity, bool alreadyPrefab) {
    if (!isValidPrefabName(entity.name)) return;
    factory::EntityFactory* factory = factory::EntityFactory::get();
    if (factory) factory->saveBlueprint(&entity, alreadyPrefab);
}

// The entity whose "Add New Prefab" waits for "Replace it?", kept by address, number and name:
// another entity at the same address, or a renamed one, is never written by an old answer.
struct PrefabQuestion {
    const Entity* entity = nullptr;
    std::uint32_t id = 0;
    std::string name;
    bool isAbout(const Entity& other) const {
        return entity == &other && id == other.id && name == other.name;
    }
};
PrefabQuestion prefabQuestion;

// A blueprint of the name is loaded, or its file is there.
bool prefabExists(const std::string& name) {
    const factory::EntityFactory* factory = factory::EntityFactory::get();
    if (!factory) return false;
    if (factory->getBlueprint(name)) return true;
    std::error_code error;
    return std::filesystem::exists(factory->getBlueprintFolder() + name + ".json", error);
}

// "Add New Prefab": a blueprint that exists already (an instance carries its blueprint's name)
// is replaced only when the designer says so.
void drawAddNewPrefab(Entity& entity, float width) {
    if (ImGui::Button("Add New Prefab", ImVec2(width, 0.0f)) && isValidPrefabName(entity.name)) {
        if (prefabExists(entity.name))
            prefabQuestion = {&entity, entity.id, entity.name};
        else
            EditorActions::deferForEntity(&entity, [](Entity& target) { writePrefab(target, false); });
    }
    editor::probeItem("Add New Prefab");
    if (!prefabQuestion.isAbout(entity)) return;
    ImGui::TextColored(ImVec4(1.0f, 0.8f, 0.3f, 1.0f), "Prefab %s.json already exists. Replace it?",
                       entity.name.c_str());
    if (ImGui::Button("Replace")) {
        prefabQuestion = {};
        EditorActions::deferForEntity(&entity, [](Entity& target) { writePrefab(target, false); });
    }
    editor::probeItem("Replace");
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) prefabQuestion = {};
    editor::probeItem("Cancel");
}

void drawSceneMode(factory::EntityFactory& factory) {
    // A text field holds the keyboard. (With keyboard navigation on, the GUI asks for the keyboard
    // whenever one of its windows has the focus; Delete still means the selection then.)
    const bool typing = ImGui::GetIO().WantTextInput || ImGui::IsAnyItemActive();
    const input::InputSystem* input = input::InputSystem::get();
    const std::vector<Entity*> entities = factory.getActiveEntities();
    for (Entity* entity : entities) {
        if (!entity || !entity->selected) continue;
        ImGui::PushID(entity);
        drawNameFields(*entity);
        const float half = ImGui::GetContentRegionAvail().x * 0.5f;
        const bool pressed = ImGui::Button("Delete GameObject", ImVec2(half, 0.0f));
        editor::probeItem("Delete GameObject");
        // Delete typed into a text field edits the text, never the level.
        const bool key = !typing && input && input->getKeyTrigger(KEY_DELETE);
        if (pressed || key) {
            EditorActions::deferForEntity(entity, [](Entity& target) { deleteGameObject(&target); });
            ImGui::PopID();
            return;
        }
        ImGui::SameLine();
        drawAddNewPrefab(*entity, half);
        drawPanels(*entity, true);
        drawAddComponent(*entity, false);
        ImGui::PopID();
    }
}

void drawPrefabMode(factory::EntityFactory& factory) {
    std::vector<Entity*> marked;
    for (const auto& blueprint : factory.getBlueprints())
        if (blueprint.second && blueprint.second->selected) marked.push_back(blueprint.second);
    for (Entity* blueprint : marked) {
        ImGui::PushID(blueprint);
        drawNameFields(*blueprint);
        const float half = ImGui::GetContentRegionAvail().x * 0.5f;
        if (ImGui::Button("Delete Prefab", ImVec2(half, 0.0f))) {
            // By its key in the blueprint map: the name field may have been edited since.
            EditorActions::deferForEntity(blueprint, [](Entity& target) {
                factory::EntityFactory* f = factory::EntityFactory::get();
                if (!f) return;
                for (const auto& entry : f->getBlueprints())
                    if (entry.second == &target) {
                        f->deleteBlueprint(entry.first);
                        return;
                    }
            });
            ImGui::PopID();
            return;
        }
        editor::probeItem("Delete Prefab");
        ImGui::SameLine();
        if (ImGui::Button("Save Prefab", ImVec2(half, 0.0f))) {
            EditorActions::deferForEntity(blueprint, [](Entity& target) { writePrefab(target, true); });
            ImGui::PopID();
            return;
        }
        editor::probeItem("Save Prefab");
        drawPanels(*blueprint, false);
        drawAddComponent(*blueprint, true);
        ImGui::PopID();
    }
}

} // namespace

bool isValidPrefabName(const std::string& name) {
    const bool valid =
        name.find('\0') == std::string::npos && factory::EntityFactory::isValidBlueprintName(name);
    if (!valid)
        std::cout << "Not a prefab name: \"" << name
                  << "\" (empty, or holds '/', '\\' or \"..\"); nothing written" << std::endl;
    return valid;
}

void deleteGameObject(Entity* entity) {
    if (!entity) return;
    deleteTree(*entity);
}

namespace {

// Adds a new T unless the entity has one: then the entity's own duplicate line is all that is
// said, and no line claims the kind was added. The new component, or null.
template <class T, class... A> T* addKind(Entity& entity, A&&... args) {
    if (T* existing = entity.getComponent<T>()) {
        // Offered the one it holds, the entity refuses it in its duplicate line and keeps it;
        // nothing new is built, so nothing a constructor says about its defaults is printed.
        entity.addComponent(existing);
        return nullptr;
    }
    T* component = allocateComponent<T>(&entity, std::forward<A>(args)...);
    entity.addComponent(component);
    return component;
}

std::string added(const void* component, const char* kind) {
    return component ? std::string("Added ") + kind + " Component\n" : std::string();
}

// A kind that no level or prefab file keeps says so as it comes.
std::string addedNotKept(const void* component, const char* kind, const std::string& title) {
    return component ? added(component, kind) + editor::notKeptInFiles(title) + "\n" : std::string();
}

} // namespace

std::string addComponentKind(Entity& entity, int kind, bool prefabMode) {
    Transform* transform = entity.getComponent<Transform>();
    Graphics* graphics = prefabMode ? nullptr : Graphics::get();
    switch (kind) {
    case 0: {
        if (!transform || !entity.hasComponent<Renderer>())
            return "Missing Transform and/or Renderer Component\n";
        const bool facingLeft = (rand15() % 2) == 1;
        return added(addKind<AI>(entity, CHICKEN, IDLE, std::vector<std::string>{}, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, facingLeft),
                     "AI");
    }
    case 1: {
        Animator* animator = addKind<Animator>(entity, AnimationMap{});
        // The drawing takes its frames from the Animator from now on, not once the level is read again.
        if (animator && graphics) graphics->refreshEntity(&entity);
        return added(animator, "ANIMATION");
    }
    case 2:
        return addedNotKept(addKind<AudioComponent>(entity), "AUDIO", "Audio Component");
    case 3:
        return added(addKind<Body>(entity, false), "BODY");
    case 4:
        return addedNotKept(addKind<Camera>(entity), "CAMERA", "Camera Component");
    case 5: {
        if (!transform) return "Missing Transform Component\n";
        Collider* collider =
            addKind<Collider>(entity, 0.0f, 0.0f, Vec3(), Vec3(), false, std::string("DEFAULT"), false);
        if (collider) collider->update(transform->getPosition(), transform->getRotation());
        return added(collider, "COLLIDER");
    }
    case 6: {
        const float size = prefabMode ? 0.0f : 100.0f;
        Renderer* renderer =
            addKind<Renderer>(entity, std::string(), size, size, std::string("BasicTexShader"), 1, 0);
        if (renderer && graphics) graphics->addEntity(&entity);
        return added(renderer, "RENDER");
    }
    case 7: {
        Transform* transformAdded = addKind<Transform>(entity, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        // A Renderer or Text already drawn is placed by the new Transform from now on.
        if (transformAdded && graphics) graphics->refreshEntity(&entity);
        return added(transformAdded, "TRANSFORM");
    }
    case 8:
        return added(addKind<Goo>(entity, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f), "GOO");
    case 9:
        return added(addKind<ElevatorComponent>(entity, 0.0f, 0.0f, 0.0f), "ELEVATOR");
    case 10:
        return added(addKind<Lure>(entity, CORN), "LURE");
    case 11:
        return added(addKind<PressurePlateComponent>(entity), "PRESSUREPLATE");
    case 12:
        return added(addKind<Script>(entity, std::string()), "SCRIPT");
    case 13: {
        Text* text = addKind<Text>(entity, std::string(), prefabMode ? 0.0f : 1.0f, Vec3(), 0.0f, 0.0f);
        // Drawn at once, as a new Renderer is, not once the level is read again.
        if (text && graphics) graphics->addEntity(&entity);
        return added(text, "TEXT");
    }
    case 14: {
        // Only a first emitter may run.
        ParticleEmitter* emitter = addKind<ParticleEmitter>(entity);
        if (!prefabMode && emitter) {
            emitter->initialize();
            if (particlesystem::ParticleSystem* particles = particlesystem::ParticleSystem::get())
                particles->addEmitter(emitter);
        }
        return added(emitter, "PARTICLEEMITTER");
    }
    default:
        return "No Component Added\n";
    }
}

void resetInspectorWindow() {
    addComponentChoice = -1;
    prefabQuestion = {};
}

void drawInspectorWindow(bool* open, ImGuiWindowFlags flags) {
    // The default place of a first start; where the designer has put the window since is kept in
    // imgui.ini and wins.
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + 17.0f),
                            ImGuiCond_FirstUseEver, ImVec2(1.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(viewport->Size.x / 6.0f, viewport->Size.y * 2.0f / 3.0f),
                             ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Inspector Window", open, flags)) {
        if (factory::EntityFactory* factory = factory::EntityFactory::get()) {
            if (EditorState::sceneSelection)
                drawSceneMode(*factory);
            else
                drawPrefabMode(*factory);
        }
    }
    ImGui::End();
}

} // namespace tork

/*
 * Editor work is queued in two static vectors and carried out later by runPending. Entity actions
 * pair an entity pointer with a callable, and scene commands are plain callables. Before an entity
 * action runs, stillHeld looks its pointer up among the factory's active entities and blueprints.
 * hasPending reports whether either queue holds work, and clear drops all of it unrun.
 */
#include "editor/EditorActions.h"

#include <algorithm>
#include <utility>

#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "graphics/Graphics.h"

namespace tork {

std::vector<EditorActions::EntityAction> EditorActions::entityActions;
std::vector<std::function<void()>> EditorActions::sceneCommands;

namespace {

// Compares addresses only, with a linear scan of the active list and then of every blueprint;
// without a factory nothing counts as held.
bool stillHeld(const Entity* entity) {
    const factory::EntityFactory* factory = factory::EntityFactory::get();
    if (!factory || !entity) return false;
    const auto& active = factory->getActiveEntities();
    if (std::find(active.begin(), active.end(), entity) != active.end()) return true;
    for (const auto& blueprint : factory->getBlueprints())
        if (blueprint.second == entity) return true;
    return false;
}

} // namespace

void EditorActions::refreshRenderSlot(Entity& entity) {
    Graphics* graphics = Graphics::get();
    // A blueprint has no slot; the one its id finds is another entity's.
    if (!graphics || entity.isBlueprint || graphics->findSlot(entity.id) < 0) return;
    graphics->removeEntity(entity.id);
    graphics->addEntity(&entity);
}

void EditorActions::deferForEntity(Entity* entity, std::function<void(Entity&)> action) {
    if (entity && action) entityActions.push_back({entity, std::move(action)});
}

void EditorActions::deferSceneCommand(std::function<void()> command) {
    if (command) sceneCommands.push_back(std::move(command));
}

void EditorActions::runPending() {
    std::vector<EntityAction> actions;
    // Swapping empties both queues before anything runs, so work deferred by a running action
    // lands in fresh vectors and waits for the next call.
    actions.swap(entityActions);
    std::vector<std::function<void()>> commands;
    commands.swap(sceneCommands);
    // Each action checks again: an earlier one may have deleted the entity.
    for (EntityAction& pending : actions)
        if (stillHeld(pending.entity)) pending.action(*pending.entity);
    for (auto& command : commands)
        command();
}

bool EditorActions::hasPending() {
    return !entityActions.empty() || !sceneCommands.empty();
}

// Queued work is discarded without being run.
void EditorActions::clear() {
    entityActions.clear();
    sceneCommands.clear();
}

} // namespace tork

// What the editor windows decide during a GUI pass and carry out after it: deleting entities,
// removing components, reloading the level. Nothing the GUI may still be walking is freed
// mid-frame, and an action on an entity that is gone by then is dropped.
#pragma once

#include <functional>
#include <vector>

#include "entity/Entity.h"

namespace tork {

class EditorActions {
public:
    // Runs action(entity) after the GUI pass, when the entity is still in the running level or
    // still a blueprint.
    static void deferForEntity(Entity* entity, std::function<void(Entity&)> action);
    // Runs after every entity action of the same frame (scene commands that reload the level).
    static void deferSceneCommand(std::function<void()> command);
    // Carries out everything recorded, in order: entity actions, then scene commands. Actions
    // recorded while running wait for the next call.
    static void runPending();
    // A panel's "Remove Component": the component goes after the GUI pass, and a drawn entity's
    // render slot is brought in line with what it still has, so no slot keeps a freed component.
    template <class T> static void removeComponentAfterFrame(Entity* entity) {
        deferForEntity(entity, [](Entity& target) {
            target.removeComponent<T>();
            refreshRenderSlot(target);
        });
    }
    static bool hasPending();
    static void clear();

private:
    static void refreshRenderSlot(Entity& entity);

    struct EntityAction {
        Entity* entity;
        std::function<void(Entity&)> action;
    };
    static std::vector<EntityAction> entityActions;
    static std::vector<std::function<void()>> sceneCommands;
};

} // namespace tork

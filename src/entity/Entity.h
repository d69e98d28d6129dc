// A game object: a name, flags, a place in the parent/child hierarchy and at most one
// component of each type. Entities and their components live in memory-manager blocks;
// an entity owns its components, never its children or its parent.
#pragma once

#include <cstdint>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/MemoryManager.h"
#include "entity/Component.h"

namespace tork {

class Entity {
public:
    using ComponentMap = std::unordered_map<std::type_index, Component*>;

    // The number no entity is given, so an entity that was never numbered matches nothing.
    static constexpr std::uint32_t NO_ID = 0xFFFFFFFF;

    explicit Entity(bool active = true, bool transient = false);
    // The blueprint clone: see Entity.cpp for what is and is not copied.
    Entity(const Entity& source);
    Entity& operator=(const Entity&) = delete;
    // Destroys the components; children and parent are left as they are.
    virtual ~Entity();

    std::string getName() const { return name; }
    std::string getTag() const { return tag; }
    bool getActive() const { return active; }
    void setActive(bool value) { active = value; }

    template <class T> bool hasComponent() const { return components.count(typeid(T)) != 0; }
    bool hasComponent(Component* component) const;

    template <class T> T* getComponent() const {
        auto it = components.find(typeid(T));
        return it == components.end() ? nullptr : static_cast<T*>(it->second);
    }

    // Takes ownership. When a component of the type is already there, the new one is
    // destroyed and the first stays.
    template <class T> void addComponent(T* component) { store(typeid(T), component); }
    // Keyed by the component's run-time type, for callers that do not know it.
    void addComponent(Component* component);

    template <class T> void removeComponent() { remove(typeid(T)); }

    ComponentMap getComponents() const { return components; }

    // Points every component at the given owner; a blueprint clone's components still
    // name the blueprint until this is called with the clone.
    void setComponentsOwner(Entity* owner);

    // Links a child under this entity. Refuses, with one line on the error stream, a null
    // child, the entity itself, a child that already has a parent and an ancestor of this
    // entity, so the hierarchy stays a forest. The child's entity number joins childIds, which
    // the editor's hierarchy reads beside children.
    bool addChild(Entity* child);
    // The same without walking this entity's ancestors, for a caller that already knows whether
    // child is one of them (the level loader, which tracks the trees it links): closesCycle
    // refuses the link as that walk would.
    bool addChild(Entity* child, bool closesCycle);
    // Unlinks a child of this entity: it leaves children and childIds and has no parent after.
    // False, with nothing changed, when child is not a child of this entity.
    bool removeChild(Entity* child);

    // Lets a handle held by a script tell that this entity is gone.
    LiveId liveId() const { return life.get(); }

    bool isBlueprint = false;
    std::string name;
    std::string tag;
    std::string prefabName; // the blueprint this entity was cloned from, empty otherwise

    std::uint32_t id = NO_ID;
    bool active = true;
    bool transient = false;        // the level writer skips it
    // The level entry's "ID": links children while the level is read, and the number the
    // entity keeps when the level is saved again. NO_ID for an entity that came from no file.
    std::uint32_t fileId = NO_ID;
    Entity* parent = nullptr;      // not owning
    std::vector<Entity*> children; // not owning
    // The children's entity numbers, in children order; while a level is read, the "Childs" IDs
    // of the file until the children are linked.
    std::vector<std::int32_t> childIds;
    bool selected = false;
    // Raised whenever a component is added or removed, so that a system may keep pointers to
    // an entity's components and knows when to look them up again.
    std::uint32_t componentGeneration = 0;

private:
    LiveRecord life; // a blueprint clone gets its own

    void store(const std::type_index& type, Component* component);
    void remove(const std::type_index& type);

    ComponentMap components; // owning
};

// Builds a T (owner, args...) in a memory-manager block; null when there is no room. The
// component is not attached: follow with owner->addComponent.
template <class T, class... A> T* allocateComponent(Entity* owner, A&&... args) {
    return memory::create<T>(owner, std::forward<A>(args)...);
}

} // namespace tork

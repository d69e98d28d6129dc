#include "entity/Entity.h"

#include <algorithm>
#include <iostream>
#include <unordered_set>

#include "core/Quoted.h"
#include "entity/TypeName.h"

namespace tork {

namespace {

// Room for ten components without a rehash.
constexpr std::size_t COMPONENT_ROOM = 10;

} // namespace

Entity::Entity(bool active, bool transient) : active(active), transient(transient) {
    components.max_load_factor(1.0f);
    components.reserve(COMPONENT_ROOM);
}

// A blueprint clone: the name twice (as name and as the prefab it came from), the active
// flag and a clone of every component. The tag, the hierarchy and the selection are not
// copied; id, fileId, parent and transient are the caller's to set. The cloned components
// still name the source as owner until setComponentsOwner is called.
Entity::Entity(const Entity& source) : name(source.name), prefabName(source.name), active(source.active) {
    components.max_load_factor(1.0f);
    for (const auto& [type, component] : source.components) {
        if (!component) continue;
        Component* copy = component->clone();
        if (!copy) {
            std::cerr << "Entity " << quoted(source.name) << ": no room to clone its component "
                      << quoted(typeName(type)) << std::endl;
            continue;
        }
        components.emplace(type, copy);
    }
}

Entity::~Entity() {
    for (auto& entry : components)
        memory::destroy(entry.second);
    components.clear();
}

bool Entity::hasComponent(Component* component) const {
    return component && components.count(typeid(*component)) != 0;
}

void Entity::addComponent(Component* component) {
    if (!component) {
        std::cerr << "Entity " << quoted(name) << ": cannot add a null component" << std::endl;
        return;
    }
    store(typeid(*component), component);
}

void Entity::store(const std::type_index& type, Component* component) {
    if (!component) {
        std::cerr << "Entity " << quoted(name) << ": cannot add a null component of type "
                  << quoted(typeName(type)) << std::endl;
        return;
    }
    auto it = components.find(type);
    if (it == components.end()) {
        components.emplace(type, component);
        ++componentGeneration;
        return;
    }
    // Adding the stored component again must not destroy the one the map still holds.
    if (it->second != component) memory::destroy(component);
    std::cerr << "Type:" << quoted(typeName(type)) << " already exist in " << quoted(name) << "!"
              << std::endl;
}

void Entity::remove(const std::type_index& type) {
    auto it = components.find(type);
    if (it == components.end()) {
        std::cerr << "Error removing component of type: " << quoted(typeName(type))
                  << ". Compoenet not found!";
        return;
    }
    Component* component = it->second;
    components.erase(it);
    ++componentGeneration;
    memory::destroy(component);
}

void Entity::setComponentsOwner(Entity* owner) {
    for (auto& entry : components)
        if (entry.second) entry.second->setGameObject(owner);
}

bool Entity::addChild(Entity* child) {
    // Walk up this entity's ancestors; the seen set keeps a malformed chain from looping. Only
    // a child that passes the cheap checks is worth the walk.
    bool closesCycle = false;
    if (child && child != this && !child->parent) {
        std::unordered_set<const Entity*> seen;
        for (const Entity* up = parent; up && !closesCycle && seen.insert(up).second; up = up->parent)
            closesCycle = up == child;
    }
    return addChild(child, closesCycle);
}

bool Entity::addChild(Entity* child, bool closesCycle) {
    auto refuse = [&](const std::string& problem) {
        std::cerr << "Entity " << quoted(name) << ": cannot add "
                  << (child ? quoted(child->name) : std::string("a null entity"))
                  << " as a child: " << problem << std::endl;
        return false;
    };
    if (!child) return refuse("there is no child");
    if (child == this) return refuse("an entity cannot be its own child");
    if (child->parent) return refuse("it already has the parent " + quoted(child->parent->name));
    if (closesCycle) return refuse("it is an ancestor of " + quoted(name));
    child->parent = this;
    children.push_back(child);
    childIds.push_back(static_cast<std::int32_t>(child->id));
    return true;
}

bool Entity::removeChild(Entity* child) {
    auto it = std::find(children.begin(), children.end(), child);
    if (!child || it == children.end()) return false;
    children.erase(it);
    auto number = std::find(childIds.begin(), childIds.end(), static_cast<std::int32_t>(child->id));
    if (number != childIds.end()) childIds.erase(number);
    child->parent = nullptr;
    return true;
}

} // namespace tork

// Watches the inspector's panels of a prefab instance for an edit that its level entry could not
// keep. An instance is saved as its blueprint's name plus what it changes, and a load reads only
// some of those values; when an edit changes one of the others, the entity stops being an
// instance at once, with one line on the standard output, so that it is saved whole and the file
// holds what the inspector shows.
#pragma once

#include <typeindex>
#include <utility>
#include <vector>

#include <json/json.h>

namespace tork {

class Component;
class Entity;

namespace editor {

class InstanceEditCheck {
public:
    // Takes the values of the entity's components before its panels are drawn: of every one, or
    // only of the one given when the frame can change no other (its panel holds the widget being
    // dragged). Nothing for an entity that is no instance of a loaded blueprint.
    explicit InstanceEditCheck(Entity& entity, const Component* only = nullptr);
    // After the panels: compares, and lets the entity leave its blueprint when needed.
    void finish();

private:
    Entity& entity;
    bool watching = false;
    std::vector<std::pair<std::type_index, Json::Value>> before; // each component's full form
};

} // namespace editor
} // namespace tork

// How the entity factory reads the component objects of level entries and blueprint files: one
// row per JSON key naming the component class's static readers, in the order the rows are read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <json/json.h>

#include "entity/ReadContext.h"

namespace tork {

class Component;
class Entity;

struct ComponentReader {
    using Full = void (*)(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    using Blueprint = Component* (*)(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    using Prefab = void (*)(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    using Finish = void (*)(Entity& entity, const ReadContext& ctx);
    using Has = bool (*)(const Entity& entity);
    using Of = Component* (*)(const Entity& entity);

    // Where a row is read in the modes whose order is not the table's own.
    enum class Order {
        Table,
        LastInBlueprint, // needs the members built before it (the Animator fills the Renderer)
        FirstInPrefab,   // applied before every other override
    };

    const char* key = nullptr;
    Full readFull = nullptr; // a null reader: the key is not read in that mode
    Blueprint readBlueprint = nullptr;
    Prefab readPrefab = nullptr;
    // Runs after every component of the entity is built, in every mode, whether or not the
    // entry has the key; it looks at the entity's components and ctx.mode itself.
    Finish finishRead = nullptr;
    Order order = Order::Table;
    // Whether the entity has the row's component. A prefab entry's key whose component the
    // clone lacks was added to the instance: it is read as in full mode, in table order.
    Has present = nullptr;
    // The entity's component of the row, which writes the row's key; null when it has none.
    Of component = nullptr;
};

class ComponentReaderTable {
public:
    // Every row, in full-mode order.
    static const std::vector<ComponentReader>& rows();
    // The row of key; null for a key that names no component (such as "Childs").
    static const ComponentReader* find(std::string_view key);

    // A level entry without "Prefab" (or a "ui" entry): each row whose key the entry has, in
    // table order, then the finish hooks.
    static void readFull(Entity& entity, const Json::Value& entry, bool uiMode, const std::string& where);
    // The members of a blueprint file in key order, the LastInBlueprint rows after the others,
    // each stored with the entity's duplicate check; then the finish hooks.
    static void readBlueprint(Entity& entity, const Json::Value& root, const std::string& where);
    // One blueprint member: the component built from it, or null (unknown key, a key not read
    // in blueprint mode, or nothing built). The caller stores it.
    static Component* readBlueprintMember(Entity& entity, const std::string& key, const Json::Value& object,
                                          const Json::Value& root, const std::string& where);
    // The overrides of a level entry with "Prefab" on a fresh clone: only the keys the entry has,
    // FirstInPrefab rows first; a component the clone lacks is built as in full mode (with its
    // finish hook run as in full mode). Then the finish hooks.
    static void readPrefab(Entity& entity, const Json::Value& entry, const std::string& where);
};

} // namespace tork

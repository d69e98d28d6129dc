// The component that attaches a Lua file to an entity: the file's path and the typed values a
// level designer sets per entity (script variables). The scripting system loads the file.
#pragma once

#include <string>
#include <vector>

#include <json/json.h>

#include "entity/Component.h"
#include "entity/ReadContext.h"

namespace tork {

class Entity;

// A per-entity value handed to the script under name. dataType is "bool", "int", "float" or
// "string"; any other text is kept and written back but never reaches the script.
struct ScriptVariable {
    std::string name;
    std::string dataType;
    Json::Value value; // as read, of whatever JSON type; converted by dataType when handed over
};

class Script : public Component {
public:
    Script(Entity* owner, const std::string& filename);
    Script(Entity* owner, const std::string& filename, const std::vector<ScriptVariable>& variables);

    Component* clone() const override;
    // Writes "ScriptComponent": "filename" and, when there are any, "variables". Prefab
    // instances write the whole object too.
    void serialize(Json::Value& entityObject) const override;

    // Full and blueprint entries: "filename" and the optional "variables". An element of
    // "variables" that is not an object is reported in one line and skipped.
    static void readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    static Component* readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    // Replaces only the clone's file name, and only when the object gives one; the variables
    // stay the blueprint's.
    static void readPrefab(Entity& entity, const Json::Value& object, const ReadContext& ctx);

    std::string filename; // relative to the working directory, used as stored
    std::vector<ScriptVariable> variables;
};

} // namespace tork

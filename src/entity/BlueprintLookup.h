// How components find the blueprint a prefab instance was cloned from, without depending
// on the entity factory that owns the blueprints: the factory installs a lookup here.
#pragma once

#include <string>

namespace tork {

class Entity;

using BlueprintLookup = Entity* (*)(const std::string& name);

// Null uninstalls the lookup.
void setBlueprintLookup(BlueprintLookup lookup);

// The blueprint of that name; null when none is loaded or no lookup is installed.
Entity* findBlueprint(const std::string& name);

} // namespace tork

/*
 * Holds one installed function pointer; findBlueprint forwards to it, giving null while none is
 * installed.
 */
#include "entity/BlueprintLookup.h"

namespace tork {

namespace {
BlueprintLookup installedLookup = nullptr;
}

void setBlueprintLookup(BlueprintLookup lookup) {
    installedLookup = lookup;
}

Entity* findBlueprint(const std::string& name) {
    return installedLookup ? installedLookup(name) : nullptr;
}

} // namespace tork

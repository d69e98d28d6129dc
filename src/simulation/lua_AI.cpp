// Lua side of the AI component: the tables "AIState" and "AIType", then "AI". The Lua state names
// are not those of the file name table ("IDLING" here, "IDLE" in files) and cover every state.
#include "core/Enums.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"
#include "simulation/AI.h"

namespace tork {

namespace {

constexpr EnumConstant aiStateConstants[] = {
    {"IDLING", AIState::IDLE},
    {"WANDERING", AIState::WANDER},
    {"WALKING_TO_LURE", AIState::WALKING_TO_LURE},
    {"EATING_LURE", AIState::EATING_LURE},
    {"THROWING_LURE", AIState::THROWING_LURE},
    {"LAUGHING", AIState::LAUGHING},
    {"SINGING", AIState::SINGING},
    {"SWIMMING", AIState::SWIMMING},
    {"RIDING", AIState::RIDING},
    {"DISMOUNT", AIState::DISMOUNT},
    {"DYING", AIState::DYING},
};

constexpr EnumConstant aiTypeConstants[] = {
    {"CHICKEN", AIType::CHICKEN},
    {"FOX", AIType::FOX},
    {"FROG", AIType::FROG},
};

} // namespace

void registerAIBindings(LuaState& lua) {
    lua::setEnumeration(lua, "AIState", aiStateConstants);
    lua::setEnumeration(lua, "AIType", aiTypeConstants);
    LuaUsertype::of<AI>(lua, "AI").methods({
        {"getState", lua::method<&AI::getState>},
        {"isCarryingCreature", lua::method<&AI::isCarryingCreature>},
        {"getType", lua::method<&AI::getType>},
    });
}

} // namespace tork

// Lua side of the save data: "SaveData", reached through the global of the same name.
#include "entity/SaveData.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"

namespace tork {

void registerSaveDataBindings(LuaState& lua) {
    LuaUsertype::of<SaveData>(lua, "SaveData")
        .methods({
            {"getInt", lua::method<&SaveData::getInt>},
            {"getFloat", lua::method<&SaveData::getFloat>},
            {"setInt", lua::method<&SaveData::setInt>},
            {"setFloat", lua::method<&SaveData::setFloat>},
            {"save", lua::method<&SaveData::save>},
        });
}

} // namespace tork

// Lua side of the entity factory: "EntityFactory", whose one instance is the global "GameObject".
#include <limits>
#include <stdexcept>
#include <string>

#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"

namespace tork {

namespace {

// A pool size: a script's -1 must not become four billion copies.
struct PoolSize {
    unsigned value = 0;
};

} // namespace

template <> struct LuaStack<PoolSize> {
    static PoolSize check(lua_State* L, int arg) {
        const lua_Integer count = LuaStack<lua_Integer>::check(L, arg);
        if (count < 0) lua::argError(L, arg, lua_pushfstring(L, "count must not be negative, got %I", count));
        if (count > static_cast<lua_Integer>(std::numeric_limits<unsigned>::max()))
            lua::argError(L, arg, lua_pushfstring(L, "count too large, got %I", count));
        return PoolSize{static_cast<unsigned>(count)};
    }
};

namespace {

// A missing blueprint is the factory's line, and the script goes on as it always has; a pool that
// would grow past the limit or runs out of memory is an error of the calling script instead.
void createGameObjectPool(factory::EntityFactory& factory, const std::string& name, PoolSize count) {
    if (!factory.getBlueprint(name)) {
        factory.createGameObjectPool(name, count.value);
        return;
    }
    std::string failure;
    if (factory.createGameObjectPool(name, count.value, &failure) < count.value && !failure.empty())
        throw std::runtime_error(failure);
}

int refuseNewFactory(lua_State* L) {
    lua::refuseNew(L, "EntityFactory", "GameObject");
}

} // namespace

void registerEntityFactoryBindings(LuaState& lua) {
    using factory::EntityFactory;
    LuaUsertype::of<EntityFactory>(lua, "EntityFactory")
        .methods({
            {"new", &refuseNewFactory},
            {"instantiate", lua::method<&EntityFactory::instantiate>},
            {"destroy", lua::method<&EntityFactory::destroy>},
            {"deactivateGameObjectFromPool", lua::method<&EntityFactory::deactivateGameObjectFromPool>},
            {"activateGameObjectFromPool", lua::method<&EntityFactory::activateGameObjectFromPool>},
            {"findWithTag", lua::method<&EntityFactory::findWithTag>},
            {"createGameObjectPool", lua::method<&createGameObjectPool>},
        });
}

} // namespace tork

#include "scripting/LuaState.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "core/FileReader.h"

namespace tork {

namespace {

// Registry key of the metatable shared by all environments.
const char environmentKey = 0;
// Registry key of the function that makes a fresh _ENV cell for a shared chunk's run.
const char environmentCellKey = 0;

// Open interpreters by number; entry 0 stands for none. Never destroyed, since LuaRefs with
// static storage may ask after it.
std::vector<lua_State*>& interpreters() {
    static std::vector<lua_State*>* const table = new std::vector<lua_State*>(1, nullptr);
    return *table;
}

} // namespace

struct LuaState::Heap {
    std::size_t used = 0;
    std::size_t limit = DEFAULT_MEMORY_LIMIT;
    const LuaRunCounter* runs = nullptr; // the limit holds only while a script runs
};

namespace {

// Lua's allocator with a ceiling: while a script runs, a request that would pass the limit
// fails, which Lua turns into a memory error of the running call (after a full collection and a
// second try). The engine's own work between calls (environments, references, registration) is
// small and never refused: outside a protected call a failure could only end the process.
// Shrinking and freeing always succeed, as Lua requires.
void* allocateCapped(void* userData, void* block, std::size_t oldSize, std::size_t newSize) {
    auto* heap = static_cast<LuaState::Heap*>(userData);
    // Without a block, oldSize tells the kind of object being made, not a size.
    const std::size_t held = block != nullptr ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        heap->used -= held;
        return nullptr;
    }
    if (newSize > held && heap->runs != nullptr && heap->runs->depth.load(std::memory_order_relaxed) > 0) {
        const std::size_t growth = newSize - held;
        if (heap->used >= heap->limit || growth > heap->limit - heap->used) return nullptr;
    }
    void* moved = std::realloc(block, newSize);
    if (moved == nullptr) return nullptr;
    heap->used = heap->used - held + newSize;
    return moved;
}

int panic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    std::cerr << "Lua: error outside a protected call: " << (message != nullptr ? message : "(no message)")
              << std::endl;
    return 0; // Lua aborts after this
}

// The message handler of every protected call: the error's text and where it happened.
int traceback(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if (message == nullptr) {
        message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    luaL_traceback(L, L, message, 1);
    return 1;
}

// __newindex of an enumeration table; upvalue: the enumeration's name.
int refuseWrite(lua_State* L) {
    const char* key = luaL_tolstring(L, 2, nullptr);
    return luaL_error(L, "cannot set '%s': enumeration '%s' is read-only", key,
                      lua_tostring(L, lua_upvalueindex(1)));
}

// Every call into Lua is counted for the watchdog; a hook it armed ends with the outermost call.
class CountedRun {
public:
    explicit CountedRun(lua_State* L)
        : state(L), counter(**static_cast<LuaRunCounter**>(lua_getextraspace(L))),
          depth(counter.depth.load(std::memory_order_relaxed)) {
        if (depth == 0)
            counter.outerRuns.store(counter.outerRuns.load(std::memory_order_relaxed) + 1,
                                    std::memory_order_relaxed);
        counter.depth.store(depth + 1, std::memory_order_relaxed);
    }
    ~CountedRun() {
        counter.depth.store(depth, std::memory_order_relaxed);
        if (depth == 0 && counter.hookArmed.load(std::memory_order_relaxed)) {
            counter.hookArmed.store(false, std::memory_order_relaxed);
            lua_sethook(state, nullptr, 0, 0);
        }
    }
    CountedRun(const CountedRun&) = delete;
    CountedRun& operator=(const CountedRun&) = delete;

private:
    lua_State* state;
    LuaRunCounter& counter;
    int depth;
};

LuaResult protectedCall(lua_State* L, int argumentCount) {
    const int function = lua_gettop(L) - argumentCount;
    lua_pushcfunction(L, &traceback);
    lua_insert(L, function);
    LuaResult result;
    {
        const CountedRun run(L);
        result.status = lua_pcall(L, argumentCount, 0, function);
    }
    if (result.status != LUA_OK) {
        const char* message = lua_tostring(L, -1);
        result.message = message != nullptr ? message : "(error object is not a string)";
    }
    lua_settop(L, function - 1);
    return result;
}

} // namespace

LuaState::LuaState() : heap(std::make_shared<Heap>()) {
    lua_State* L = lua_newstate(&allocateCapped, heap.get());
    if (L == nullptr) {
        std::cerr << "Lua: cannot create the interpreter: out of memory" << std::endl;
        std::abort();
    }
    lua_atpanic(L, &panic);
    *static_cast<LuaRunCounter**>(lua_getextraspace(L)) = &runCounter;
    heap->runs = &runCounter;
    state.reset(L, [keep = heap](lua_State* closing) { lua_close(closing); });
    id = static_cast<std::uint32_t>(interpreters().size());
    interpreters().push_back(L);
}

// References still around become empty before the state closes, so that none of them is
// released into a state being torn down.
LuaState::~LuaState() {
    interpreters()[id] = nullptr;
    state.reset();
}

std::size_t LuaState::getMemoryUsed() const {
    return heap->used;
}

std::size_t LuaState::getMemoryLimit() const {
    return heap->limit;
}

void LuaState::setMemoryLimit(std::size_t bytes) {
    heap->limit = bytes;
}

lua_State* LuaState::fromId(std::uint32_t id) {
    const std::vector<lua_State*>& table = interpreters();
    return id < table.size() ? table[id] : nullptr;
}

void LuaState::setEnumeration(const char* name, std::initializer_list<LuaEnumValue> values) {
    lua_State* L = get();
    lua_createtable(L, 0, static_cast<int>(values.size()));
    for (const LuaEnumValue& value : values) {
        lua_pushinteger(L, value.value);
        lua_setfield(L, -2, value.name);
    }
    publishEnumeration(name);
}

// The values stay in a table behind an empty one, so that every write reaches __newindex.
void LuaState::publishEnumeration(const char* name) {
    lua_State* L = get();
    lua_newtable(L);
    lua_createtable(L, 0, 2);
    lua_pushvalue(L, -3);
    lua_setfield(L, -2, "__index");
    lua_pushstring(L, name);
    lua_pushcclosure(L, &refuseWrite, 1);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_setglobal(L, name);
    lua_pop(L, 1);
}

LuaRef LuaState::newEnvironment() {
    lua_State* L = get();
    lua_newtable(L);
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &environmentKey) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_createtable(L, 0, 1);
        lua_pushglobaltable(L);
        lua_setfield(L, -2, "__index");
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &environmentKey);
    }
    lua_setmetatable(L, -2);
    LuaRef environment(*this, -1);
    lua_pop(L, 1);
    return environment;
}

bool LuaState::pushTable(const LuaRef& table, const char* key) {
    table.push(get());
    if (lua_istable(get(), -1)) return true;
    lua_pop(get(), 1);
    std::cerr << "Lua: cannot reach '" << key << "': no table" << std::endl;
    return false;
}

LuaRef LuaState::getField(const LuaRef& table, const char* key) {
    lua_State* L = get();
    if (!pushTable(table, key)) return LuaRef();
    lua_getfield(L, -1, key);
    LuaRef value(*this, -1);
    lua_pop(L, 2);
    return value;
}

LuaResult LuaState::runLoaded(int status, const LuaRef& environment) {
    lua_State* L = get();
    if (status != LUA_OK) {
        LuaResult result{status, {}};
        const char* message = lua_tostring(L, -1);
        result.message = message != nullptr ? message : "(no message)";
        lua_pop(L, 1);
        return result;
    }
    if (environment.valid()) {
        // A main chunk's only upvalue is _ENV: its globals become the environment's entries.
        environment.push(L);
        if (lua_setupvalue(L, -2, 1) == nullptr) lua_pop(L, 1);
    }
    return protectedCall(L, 0);
}

LuaResult LuaState::runText(std::string_view code, const std::string& chunkName, const LuaRef& environment) {
    const std::string name = "=" + chunkName;
    return runLoaded(luaL_loadbufferx(get(), code.data(), code.size(), name.c_str(), "t"), environment);
}

LuaResult LuaState::runFile(const std::string& path, const LuaRef& environment) {
    // Read through the shared reader, so a FIFO, a device or a huge file is refused, not read.
    std::string code;
    std::string reason;
    if (!FileReader::read(path, FileReader::SCRIPT_LIMIT, code, reason))
        return LuaResult{LUA_ERRFILE, "cannot open " + path + ": " + reason};
    // As the file loader does: a byte-order mark and a first line starting with '#' are skipped,
    // the line end kept so that line numbers stay right.
    std::string_view text(code);
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.remove_prefix(3);
    if (!text.empty() && text.front() == '#') text.remove_prefix(std::min(text.find('\n'), text.size()));
    const std::string name = "@" + path;
    return runLoaded(luaL_loadbufferx(get(), text.data(), text.size(), name.c_str(), "t"), environment);
}

LuaResult LuaState::loadFile(const std::string& path, LuaRef& chunk) {
    chunk.reset();
    lua_State* L = get();
    LuaResult result;
    result.status = luaL_loadfilex(L, path.c_str(), "t");
    if (result.status != LUA_OK) {
        const char* message = lua_tostring(L, -1);
        result.message = message != nullptr ? message : "(no message)";
    } else {
        chunk = LuaRef(*this, -1);
    }
    lua_pop(L, 1);
    return result;
}

// A main chunk's one upvalue is _ENV, and every function it defines shares that upvalue's cell.
// Joining the chunk's upvalue to a fresh cell before each run keeps the cells of earlier runs,
// and so their functions' environments, as they were.
LuaResult LuaState::runShared(const LuaRef& chunk, const LuaRef& environment) {
    lua_State* L = get();
    if (!chunk.valid() || chunk.state() != L) return LuaResult{LUA_ERRRUN, "no compiled chunk"};
    chunk.push(L);
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &environmentCellKey) != LUA_TFUNCTION) {
        lua_pop(L, 1);
        const char* maker = "local cell = ... return function() return cell end";
        if (luaL_loadbufferx(L, maker, std::char_traits<char>::length(maker), "=environment", "t") !=
            LUA_OK) {
            LuaResult failed{LUA_ERRMEM, lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)"};
            lua_pop(L, 2);
            return failed;
        }
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &environmentCellKey);
    }
    if (environment.valid()) {
        environment.push(L);
    } else {
        lua_pushglobaltable(L);
    }
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
        LuaResult failed{LUA_ERRMEM, lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)"};
        lua_pop(L, 2);
        return failed;
    }
    lua_upvaluejoin(L, -2, 1, -1, 1);
    lua_pop(L, 1);
    return protectedCall(L, 0);
}

// The path of every script callback: the state is looked up once, and nothing is built or
// released around the call unless it fails.
bool LuaRef::callDropped(ErrorSink onError, const void* context) const {
    lua_State* L = LuaState::fromId(interpreter);
    const int registryIndex = ref;
    if (L == nullptr || registryIndex == LUA_NOREF || registryIndex == LUA_REFNIL) return true;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, &traceback);
    lua_rawgeti(L, LUA_REGISTRYINDEX, registryIndex);
    int status = LUA_OK;
    {
        const CountedRun run(L);
        status = lua_pcall(L, 0, 0, top + 1);
    }
    if (status != LUA_OK && onError != nullptr) {
        // A memory error skips the handler: its object is Lua's own "not enough memory".
        std::size_t length = 0;
        const char* message = lua_tolstring(L, -1, &length);
        if (message == nullptr) {
            message = "(error object is not a string)";
            length = std::char_traits<char>::length(message);
        }
        const void* newline = std::memchr(message, '\n', length);
        if (newline != nullptr) length = static_cast<std::size_t>(static_cast<const char*>(newline) - message);
        onError(context, message, length);
    }
    lua_settop(L, top);
    return status == LUA_OK;
}

LuaResult LuaState::call(const LuaRef& function) {
    function.push(get());
    return protectedCall(get(), 0);
}

const char* LuaState::statusName(int status) {
    switch (status) {
    case LUA_OK:
        return "ok";
    case LUA_YIELD:
        return "yielded";
    case LUA_ERRRUN:
        return "runtime";
    case LUA_ERRSYNTAX:
        return "syntax";
    case LUA_ERRMEM:
        return "memory";
    case LUA_ERRGCMM:
        return "gc";
    case LUA_ERRERR:
        return "handler";
    case LUA_ERRFILE:
        return "file";
    default:
        return "unknown";
    }
}

} // namespace tork

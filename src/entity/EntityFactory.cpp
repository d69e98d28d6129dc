#include "entity/EntityFactory.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/MemoryManager.h"
#include "core/Quoted.h"
#include "core/RepeatLimiter.h"
#include "entity/BlueprintLookup.h"
#include "entity/ComponentReaderTable.h"
#include "entity/Entity.h"
#include "entity/InstanceForm.h"
#include "entity/JsonFile.h"
#include "entity/JsonSerializer.h"
#include "entity/Transform.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "graphics/Text.h"
#include "platform/InputSystem.h"
#include "scripting/Script.h"
#include "scripting/ScriptSystem.h"
#include "simulation/AI.h"
#include "simulation/AISystem.h"
#include "simulation/Body.h"
#include "simulation/Collider.h"
#include "simulation/CollisionSystem.h"
#include "simulation/Lure.h"
#include "simulation/ParticleEmitter.h"
#include "simulation/ParticleSystem.h"
#include "simulation/PhysicsSystem.h"
#include "simulation/Tiles.h"

namespace tork {
namespace factory {

namespace {

namespace fs = std::filesystem;

// The pool map's size when it is created and after every unload.
constexpr std::size_t POOL_BUCKETS = 8;

EntityFactory* instance = nullptr;

Entity* lookUpBlueprint(const std::string& name) {
    return instance ? instance->getBlueprint(name) : nullptr;
}

const Json::Value* findMember(const Json::Value& object, const char* key) {
    if (!object.isObject()) return nullptr;
    return object.find(key, key + std::char_traits<char>::length(key));
}

// "Tag", "ID" and "Childs" of a level entry; they mean the same for full entities and prefab
// instances. The numbers only link entities inside one file.
void readTagAndLinks(Entity& entity, const Json::Value& entry, const std::string& where) {
    json::readString(entry, "Tag", entity.tag, where);
    unsigned fileId = 0;
    if (json::readUInt(entry, "ID", fileId, where)) entity.fileId = fileId;
    const Json::Value* childs = findMember(entry, "Childs");
    if (!childs) return;
    if (!childs->isArray()) {
        std::cerr << where << ": member 'Childs' of " << quoted(entity.name) << " is not an array"
                  << std::endl;
        return;
    }
    for (const Json::Value& child : *childs) {
        unsigned childId = 0;
        if (json::readUInt(child, "ID", childId, where))
            entity.childIds.push_back(static_cast<std::int32_t>(childId));
    }
}

// The entity's members as its components write them.
void serializeComponents(const Entity& entity, Json::Value& object) {
    for (const auto& entry : entity.getComponents())
        if (entry.second) entry.second->serialize(object);
}

void writeChilds(const Entity& entity, Json::Value& object) {
    for (const Entity* child : entity.children) {
        if (!child) continue;
        Json::Value link(Json::objectValue);
        link["ID"] = Json::UInt(child->id);
        object["Childs"].append(link);
    }
}

// The "ID" each saved entity gets: the number it was read with, so that saving a level again
// gives the same file however often it was loaded, and the next free numbers above every kept
// one for entities that came from no file or share their number with an earlier one. Numbers
// are only links inside the file.
// The numbers in reserved (those of the entries the load kept as they were read) are no entity's.
std::unordered_map<const Entity*, std::uint32_t>
fileNumbers(const std::vector<Entity*>& entities, const std::unordered_set<std::uint32_t>& reserved) {
    std::unordered_map<const Entity*, std::uint32_t> numbers;
    std::unordered_set<std::uint32_t> taken = reserved;
    std::vector<const Entity*> unnumbered;
    std::uint32_t next = 0;
    for (const Entity* entity : entities) {
        if (!entity || entity->transient || numbers.count(entity)) continue;
        if (entity->fileId != Entity::NO_ID && taken.insert(entity->fileId).second) {
            numbers.emplace(entity, entity->fileId);
            next = std::max(next, entity->fileId + 1);
        } else {
            numbers.emplace(entity, Entity::NO_ID);
            unnumbered.push_back(entity);
        }
    }
    for (const Entity* entity : unnumbered) {
        while (taken.count(next) || next == Entity::NO_ID)
            ++next; // NO_ID links nothing
        taken.insert(next);
        numbers[entity] = next++;
    }
    return numbers;
}

// The "ID" of a level entry, NO_ID when it has no usable one; read quietly, for entries whose
// faults are told in another line.
std::uint32_t entryNumber(const Json::Value& entry) {
    const Json::Value* id = findMember(entry, "ID");
    return id && id->isUInt() ? id->asUInt() : Entity::NO_ID;
}

// How the load's line names an entry it could not build: by its "Name" and "ID" where it has them.
std::string describeEntry(const Json::Value& entry) {
    const Json::Value* name = findMember(entry, "Name");
    std::string text = name && name->isString() ? "the entry " + quoted(name->asString()) : "an entry";
    const std::uint32_t number = entryNumber(entry);
    if (number != Entity::NO_ID) text += " (ID " + std::to_string(number) + ")";
    return text;
}

// Creatures size their detection box from the picture they show.
float rendererHeight(const Entity& entity) {
    const Renderer* renderer = entity.getComponent<Renderer>();
    return renderer ? renderer->getHeight() : 0.0f;
}

} // namespace

EntityFactory::EntityFactory(std::string folder) : blueprintFolder(std::move(folder)) {
    if (blueprintFolder.empty() || blueprintFolder.back() != '/') blueprintFolder += '/';
    resetPools();
    instance = this;
    setBlueprintLookup(&lookUpBlueprint);
    AI::setSpriteHeightLookup(&rendererHeight);
}

EntityFactory::~EntityFactory() {
    unloadAll();
    if (instance == this) {
        instance = nullptr;
        setBlueprintLookup(nullptr);
    }
}

EntityFactory* EntityFactory::get() {
    return instance;
}

void EntityFactory::update(float dt, int* steps) {
    (void)dt;
    (void)steps;
}

void EntityFactory::init() {
    // Entity numbers start at 0 with the factory and keep growing across levels; blueprints
    // read here take no number.
    std::cerr << "Creating Blueprints..." << std::endl;
    loadBlueprints();
    std::cerr << "Creating Level Blueprints..." << std::endl;
    loadLevelBlueprints();
}

bool EntityFactory::isValidBlueprintName(const std::string& name) {
    return !name.empty() && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
           name.find("..") == std::string::npos;
}

// --- Entities ---

std::string EntityFactory::defaultName(std::uint32_t id) {
    return "entity_" + std::to_string(id);
}

std::uint32_t EntityFactory::takeId() {
    if (entityCounter == Entity::NO_ID) entityCounter = 0;
    return entityCounter++;
}

Entity* EntityFactory::newEntity(const std::string& where) {
    Entity* entity = memory::create<Entity>();
    if (!entity) std::cerr << where << ": no room for another entity" << std::endl;
    return entity;
}

void EntityFactory::deleteEntity(Entity* entity) {
    memory::destroy(entity);
}

Entity* EntityFactory::getBlueprint(const std::string& name) const {
    auto it = blueprints.find(name);
    return it == blueprints.end() ? nullptr : it->second;
}

bool EntityFactory::addLevelBlueprint(const std::string& name) {
    Entity* blueprint = getBlueprint(name);
    if (!blueprint) return false;
    levelBlueprints.emplace(name, blueprint);
    return true;
}

bool EntityFactory::deleteBlueprint(const std::string& name) {
    auto it = blueprints.find(name);
    if (it == blueprints.end()) return false;
    bool inUse = levelBlueprints.count(name) != 0 || pools.count(name) != 0;
    for (const Entity* entity : activeEntities)
        inUse = inUse || (entity && entity->prefabName == name);
    if (inUse) {
        std::cerr << "Entity Factory: the blueprint " << quoted(name)
                  << " is used by the running level and is not deleted" << std::endl;
        return false;
    }
    Entity* blueprint = it->second;
    blueprints.erase(it);
    deleteEntity(blueprint);
    return true;
}

Entity* EntityFactory::cloneBlueprint(const std::string& name, bool active, std::string* failure) {
    auto fail = [failure](const std::string& reason) -> Entity* {
        if (failure) {
            *failure = reason;
        } else {
            std::cerr << "Entity Factory: " << reason << std::endl;
        }
        return nullptr;
    };
    const Entity* blueprint = getBlueprint(name);
    if (!blueprint) return fail("there is no blueprint " + quoted(name) + " to copy");
    Entity* copy = memory::create<Entity>(*blueprint);
    if (!copy) return fail("no room for a copy of " + quoted(name));
    copy->setComponentsOwner(copy);
    copy->id = takeId();
    copy->parent = nullptr;
    copy->transient = false;
    if (copy->name.empty()) copy->name = name + "_" + std::to_string(entityCounter);
    copy->active = active;
    return copy;
}

std::size_t EntityFactory::getPooledCount() const {
    std::size_t count = 0;
    for (const auto& pool : pools)
        count += pool.second.size();
    return count;
}

unsigned EntityFactory::createGameObjectPool(const std::string& name, unsigned count, std::string* failure) {
    auto fail = [failure](const std::string& reason) {
        if (failure) {
            *failure = reason;
        } else {
            std::cerr << "Entity Factory: " << reason << std::endl;
        }
    };
    if (count == 0) return 0;
    if (!getBlueprint(name)) {
        fail("there is no blueprint " + quoted(name) + " to fill a pool with");
        return 0;
    }
    const std::size_t held = getPooledCount() + activeEntities.size();
    if (held > poolEntityLimit || count > poolEntityLimit - held) {
        fail("cannot add " + std::to_string(count) + " copies of " + quoted(name) +
             " to its pool: the pools and the level would hold more than " + std::to_string(poolEntityLimit) +
             " entities");
        return 0;
    }
    std::deque<Entity*>& pool = pools[name];
    // Each copy's emitter warms up as it is made: the whole pool shares one budget.
    const ParticleEmitter::WarmupScope warmups;
    unsigned added = 0;
    for (; added < count; ++added) {
        std::string reason;
        Entity* copy = cloneBlueprint(name, false, &reason);
        if (!copy) {
            fail("not enough memory: " + reason + " (" + std::to_string(added) + " of " +
                 std::to_string(count) + " added to its pool)");
            break;
        }
        pool.push_back(copy);
    }
    return added;
}

Entity* EntityFactory::activateGameObjectFromPool(const std::string& name) {
    std::deque<Entity*>& pool = pools[name];
    if (pool.empty()) return nullptr;
    Entity* entity = pool.front();
    pool.pop_front();
    entity->active = true;
    registerEntity(*entity, Joining::FromPool, name);
    activeEntities.push_back(entity);
    return entity;
}

long EntityFactory::findActive(const Entity* entity) const {
    auto it = std::find(activeEntities.begin(), activeEntities.end(), entity);
    return it == activeEntities.end() ? -1 : static_cast<long>(it - activeEntities.begin());
}

// An entity that is not in the running level is not dereferenced: it may be one the factory
// has already parked, or no entity of the factory at all.
void EntityFactory::deactivateGameObjectFromPool(const std::string& name, Entity* entity) {
    if (!entity) return;
    const long index = findActive(entity);
    if (index < 0) {
        std::cerr << "Entity Factory: cannot put an entity into the pool " << quoted(name)
                  << ": it is not in the running level" << std::endl;
        return;
    }
    unregisterEntity(*entity, Leaving::ToPool);
    entity->active = false;
    activeEntities.erase(activeEntities.begin() + index);
    pools[name].push_back(entity);
}

Entity* EntityFactory::instantiate(const std::string& name, const Vec3& position) {
    Entity* entity = activateGameObjectFromPool(name);
    if (!entity) return nullptr;
    if (Transform* transform = entity->getComponent<Transform>()) transform->setPosition(position);
    return entity;
}

void EntityFactory::destroy(Entity* entity) {
    if (!entity) return;
    const long index = findActive(entity);
    if (index < 0) {
        std::cerr << "Entity Factory: cannot destroy an entity that is not in the running level" << std::endl;
        return;
    }
    unregisterEntity(*entity, Leaving::Destroyed);
    entity->active = false;
    activeEntities.erase(activeEntities.begin() + index);
    pendingDestroy.push_back(entity);
}

void EntityFactory::destroyAll(const std::vector<Entity*>& entities) {
    std::unordered_set<const Entity*> listed(entities.begin(), entities.end());
    std::unordered_set<const Entity*> inLevel;
    for (const Entity* entity : activeEntities)
        if (listed.count(entity)) inLevel.insert(entity);
    std::unordered_set<const Entity*> leaving;
    for (Entity* entity : entities) {
        if (!entity || leaving.count(entity)) continue;
        if (!inLevel.count(entity)) {
            std::cerr << "Entity Factory: cannot destroy an entity that is not in the running level"
                      << std::endl;
            continue;
        }
        unregisterEntity(*entity, Leaving::Destroyed);
        entity->active = false;
        pendingDestroy.push_back(entity);
        leaving.insert(entity);
    }
    activeEntities.erase(std::remove_if(activeEntities.begin(), activeEntities.end(),
                                        [&leaving](const Entity* e) { return leaving.count(e) != 0; }),
                         activeEntities.end());
}

Entity* EntityFactory::findWithTag(const std::string& tag) const {
    for (Entity* entity : activeEntities)
        if (entity && entity->tag == tag) return entity;
    return nullptr;
}

void EntityFactory::registerPlaced(Entity* entity, bool runScriptNow) {
    if (!entity) return;
    registerEntity(*entity, Joining::FromLevelFile, std::string());
    if (runScriptNow)
        if (Script* script = entity->getComponent<Script>())
            if (ScriptSystem* scripting = ScriptSystem::get()) scripting->loadScript(script, true);
}

bool EntityFactory::holds(const Entity* entity) const {
    auto in = [entity](const auto& list) {
        return std::find(list.begin(), list.end(), entity) != list.end();
    };
    if (in(activeEntities) || in(pendingDestroy)) return true;
    for (const auto& pool : pools)
        if (in(pool.second)) return true;
    for (const auto& blueprint : blueprints)
        if (blueprint.second == entity) return true;
    return false;
}

bool EntityFactory::addToLevel(Entity* entity) {
    if (!entity) {
        std::cerr << "Entity Factory: cannot add a null entity to the running level" << std::endl;
        return false;
    }
    if (entity->isBlueprint || holds(entity)) {
        std::cerr << "Entity Factory: cannot add " << quoted(entity->name)
                  << " to the running level: the factory already holds it" << std::endl;
        return false;
    }
    activeEntities.push_back(entity);
    return true;
}

namespace {

// Physics and collision always take an entity together: a collider with a body. The pool's
// name is the layer of a pooled copy (how the cursor tools find pooled lures); a level entity
// uses its collider's own layer. A pooled "Goo" is drawn but never simulated.
void joinSimulation(Entity& entity, bool fromPool, const std::string& poolName) {
    Collider* collider = entity.getComponent<Collider>();
    Body* body = entity.getComponent<Body>();
    if (fromPool && entity.name == "Goo") return;
    if (!collider || !body) {
        // Without both it takes no part in the simulation (a water area or a button may rightly
        // have a collider alone), but a lure without a collider can never be found: say so.
        if (!fromPool && !collider && entity.hasComponent<Lure>())
            std::cerr << "Entity Factory: lure " << quoted(entity.name)
                      << " has no collider; creatures and the glove cannot find it" << std::endl;
        return;
    }
    const std::string layer = fromPool ? poolName : (collider->layer.empty() ? "DEFAULT" : collider->layer);
    if (physics::PhysicsSystem* physics = physics::PhysicsSystem::get())
        physics->addEntity(body->isDynamic, &entity);
    if (collision::CollisionSystem* collision = collision::CollisionSystem::get())
        collision->addEntity(body->isDynamic, &entity, layer);
}

// By id from both lists of both systems: the editor may have switched the body's kind or
// removed the component since the entity joined, and no list may keep a parked entity.
void leaveSimulation(const Entity& entity) {
    if (physics::PhysicsSystem* physics = physics::PhysicsSystem::get()) {
        physics->removeEntity(true, entity.id);
        physics->removeEntity(false, entity.id);
    }
    if (collision::CollisionSystem* collision = collision::CollisionSystem::get()) {
        collision->removeEntity(true, entity.id);
        collision->removeEntity(false, entity.id);
    }
}

} // namespace

void EntityFactory::registerWithSystems(Entity* entity) {
    if (entity) registerEntity(*entity, Joining::FromLevelFile, std::string());
}

// Graphics, physics, collision, AI, input and scripting take their entities here as those
// systems are built: level entities by their components; pooled copies by their components
// too, with the pool name as the collision layer.
void EntityFactory::registerEntity(Entity& entity, Joining how, const std::string& poolName) {
    if (Graphics* graphics = Graphics::get()) {
        // A pooled copy is drawn only through its Renderer; a level entity also for a lone Text.
        const bool drawn =
            entity.hasComponent<Renderer>() || (how == Joining::FromLevelFile && entity.hasComponent<Text>());
        if (drawn) graphics->addEntity(&entity);
    }
    joinSimulation(entity, how == Joining::FromPool, poolName);
    if (Tiles* tiles = entity.getComponent<Tiles>()) tiles->showTiles();
    // Only level creatures: a pooled copy is not given to the AI system.
    if (how == Joining::FromLevelFile && entity.hasComponent<AI>())
        if (ai::AISystem* creatures = ai::AISystem::get()) creatures->addEntity(&entity);
    Script* script = entity.getComponent<Script>();
    if (!script) return;
    // Pooled copies get no mouse callbacks.
    if (how == Joining::FromLevelFile && entity.hasComponent<Collider>())
        if (input::InputSystem* input = input::InputSystem::get()) input->addScript(script);
    // Level scripts run when the scene enters play; a pooled copy's script runs at once.
    if (ScriptSystem* scripting = ScriptSystem::get()) scripting->addScript(script, how == Joining::FromPool);
}

// The counterpart of registerEntity. At the unload every system lets go of everything at once.
void EntityFactory::unregisterEntity(Entity& entity, Leaving how) {
    if (how != Leaving::Unloaded) {
        leaveSimulation(entity);
        if (ai::AISystem* creatures = ai::AISystem::get()) {
            if (how == Leaving::Destroyed && entity.hasComponent<AI>()) creatures->removeEntity(entity.id);
            // A parked frog would keep its rider hidden on it.
            if (how == Leaving::ToPool && entity.hasComponent<AI>()) creatures->releaseRider(&entity);
            // No creature keeps going for a lure that has left the level.
            if (entity.hasComponent<Lure>()) creatures->releaseLure(&entity);
        }
    }
    // The particle system frees a destroyed effect's particles at its next update.
    if (how == Leaving::Destroyed)
        if (ParticleEmitter* emitter = entity.getComponent<ParticleEmitter>())
            if (particlesystem::ParticleSystem* particles = particlesystem::ParticleSystem::get())
                particles->removeEmitter(emitter);
    // A destroyed entity's script stops with it: nothing of the level calls it again, and no
    // reload of the scripts (entering play) runs it for an entity that has gone.
    if (how != Leaving::Unloaded)
        if (Script* script = entity.getComponent<Script>()) {
            if (ScriptSystem* scripting = ScriptSystem::get()) scripting->removeScript(script);
            if (input::InputSystem* input = input::InputSystem::get()) input->removeScript(script);
        }
    if (Graphics* graphics = Graphics::get()) {
        // Back to a pool: whatever it has. Destroyed: when it has a Renderer. Unloaded: the
        // graphics system lets go of everything at once after the entities are deleted.
        if (how == Leaving::ToPool || (how == Leaving::Destroyed && entity.hasComponent<Renderer>()))
            graphics->removeEntity(entity.id);
    }
    // Its tiles leave with it; the entities themselves go with the component.
    if (how != Leaving::Unloaded)
        if (Tiles* tiles = entity.getComponent<Tiles>()) tiles->hideTiles();
}

void EntityFactory::resetPools() {
    pools = PoolMap(POOL_BUCKETS);
    pools.max_load_factor(1.0f);
}

void EntityFactory::unloadLevel() {
    // No script or listener may outlive its entity.
    if (input::InputSystem* input = input::InputSystem::get()) input->clearScripts();
    if (ScriptSystem* scripting = ScriptSystem::get()) scripting->clearScripts();
    if (physics::PhysicsSystem* physics = physics::PhysicsSystem::get()) physics->clearEntities();
    if (collision::CollisionSystem* collision = collision::CollisionSystem::get()) collision->clearEntities();
    if (ai::AISystem* creatures = ai::AISystem::get()) creatures->clearEntities();
    if (particlesystem::ParticleSystem* particles = particlesystem::ParticleSystem::get())
        particles->clearEmitters();
    for (Entity* entity : activeEntities)
        if (entity) unregisterEntity(*entity, Leaving::Unloaded);
    // Every entity sits in one place only, but a set costs little against deleting one twice.
    std::unordered_set<Entity*> deleted;
    auto drop = [&](Entity* entity) {
        if (entity && deleted.insert(entity).second) deleteEntity(entity);
    };
    for (Entity* entity : activeEntities)
        drop(entity);
    for (Entity* entity : pendingDestroy)
        drop(entity);
    for (auto& pool : pools)
        for (Entity* entity : pool.second)
            drop(entity);
    if (Graphics* graphics = Graphics::get()) graphics->clearEntities();
    activeEntities.clear();
    pendingDestroy.clear();
    keptEntries.clear();
    levelFileEntities.clear();
    keptChildLinks.clear();
    resetPools();
    lurePlaceCounter = 0;
}

void EntityFactory::unloadAll() {
    unloadLevel();
    for (auto& blueprint : blueprints)
        deleteEntity(blueprint.second);
    blueprints.clear();
    levelBlueprints.clear();
    unreadLevelBlueprints.clear();
}

// --- Blueprint files ---

Entity* EntityFactory::readBlueprintFile(const std::string& name, const std::string& path) {
    JsonSerializer file;
    file.open(path);
    if (!file.isGood()) {
        // A file that is there but cannot be used has been named, with its fault, by the reader.
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) std::cerr << path << " not found!" << std::endl;
        return nullptr;
    }
    Entity* blueprint = newEntity(path);
    if (!blueprint) return nullptr;
    blueprint->name = name;
    blueprint->isBlueprint = true;
    const RepeatLimiter limiter(path, std::cerr);
    ComponentReaderTable::readBlueprint(*blueprint, file.getRoot(), path);
    return blueprint;
}

void EntityFactory::loadBlueprints() {
    std::error_code ec;
    std::vector<fs::path> files;
    fs::directory_iterator it(blueprintFolder, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        // Links are not followed, so nothing outside the folder is read as a blueprint.
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        if (statusError || !fs::is_regular_file(status)) continue;
        if (it->path().extension() != ".json") continue;
        files.push_back(it->path());
    }
    if (ec) {
        std::cerr << blueprintFolder << ": cannot list the blueprints: " << ec.message() << std::endl;
        return;
    }
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    for (const fs::path& file : files) {
        const std::string name = file.stem().string();
        if (!isValidBlueprintName(name)) {
            std::cerr << file.string() << ": " << quoted(name) << " is not a blueprint name; not read"
                      << std::endl;
            continue;
        }
        if (blueprints.count(name)) continue; // the blueprint already loaded stays
        if (Entity* blueprint = readBlueprintFile(name, blueprintFolder + name + ".json"))
            blueprints.emplace(name, blueprint);
    }
}

void EntityFactory::bindLevelPath(std::string* scenePath) {
    if (scenePath == levelPath) return;
    if (!scenePath) {
        ownLevelPath = *levelPath;
        levelPath = &ownLevelPath;
        return;
    }
    levelPath = scenePath;
}

void EntityFactory::loadLevelBlueprints() {
    // A copy: nothing below may change what the messages name.
    const std::string levelPath = getLevelPath();
    startupLevel = ReadLevel();
    std::string text;
    Json::Value parsed;
    // No name, no file to fail on: loadLevel says the level is empty.
    if (levelPath.empty()) return;
    if (!readJsonText(levelPath, text) || !json::parse(text, parsed, levelPath)) return;
    startupLevel = ReadLevel{levelPath, std::move(text), std::move(parsed)};
    const Json::Value& root = startupLevel.root;
    if (root.isNull()) return;
    if (!root.isObject()) {
        std::cerr << levelPath << ": a level is a JSON object; no level blueprints read" << std::endl;
        return;
    }
    unsigned count = 0;
    json::readUInt(root, "NumberOfBlueprints", count, levelPath);
    if (count == 0) return;
    const Json::Value* list = findMember(root, "Blueprints");
    if (!list || !list->isArray()) {
        std::cerr << levelPath << ": member 'Blueprints' is not an array; no level blueprints read"
                  << std::endl;
        return;
    }
    if (count > list->size())
        std::cerr << levelPath << ": 'NumberOfBlueprints' is " << count << " but 'Blueprints' holds "
                  << list->size() << "; the missing ones are not read" << std::endl;
    const unsigned available = std::min(count, list->size());
    for (unsigned i = 0; i < available; ++i) {
        std::string prefab;
        if (!json::readString((*list)[i], "Prefab", prefab, levelPath)) continue;
        if (!isValidBlueprintName(prefab)) {
            std::cerr << levelPath << ": " << quoted(prefab) << " is not a blueprint name; not read"
                      << std::endl;
            continue;
        }
        std::error_code ec;
        if (!fs::is_regular_file(blueprintFolder + prefab + ".json", ec)) {
            std::cerr << prefab << " not found!" << std::endl;
            unreadLevelBlueprints.insert(prefab);
            continue;
        }
        if (Entity* blueprint = getBlueprint(prefab))
            levelBlueprints.emplace(prefab, blueprint);
        else
            unreadLevelBlueprints.insert(prefab); // the file's own fault was told when it was read
    }
}

Component* EntityFactory::createComponentFromBlueprint(const std::string& key, const Json::Value& object,
                                                       Entity& entity) {
    return ComponentReaderTable::readBlueprintMember(entity, key, object, Json::Value(),
                                                     blueprintFolder + entity.name + ".json");
}

Entity* EntityFactory::saveBlueprint(Entity* entity, bool alreadyPrefab) {
    if (!entity) {
        std::cerr << "Entity Factory: cannot save a null entity as a blueprint" << std::endl;
        return nullptr;
    }
    const std::string name = entity->name;
    if (!isValidBlueprintName(name)) {
        std::cerr << "Entity Factory: cannot save " << quoted(name)
                  << " as a blueprint: a blueprint name is a file name without '/', '\\' or \"..\""
                  << std::endl;
        return nullptr;
    }
    const std::string path = blueprintFolder + name + ".json";
    // Taken before anything changes, so that no room leaves the entity and the file alone.
    Entity* fresh = newEntity(path);
    if (!fresh) return nullptr;

    const std::string previousPrefab = entity->prefabName;
    // An entity without a prefab name writes every value, not the difference from a blueprint.
    if (!alreadyPrefab) entity->prefabName.clear();
    Json::Value root(Json::objectValue);
    writeChilds(*entity, root);
    serializeComponents(*entity, root);
    if (!writeJsonFile(root, path)) {
        entity->prefabName = previousPrefab;
        deleteEntity(fresh);
        return nullptr;
    }
    if (!alreadyPrefab) entity->prefabName = name;

    // The written object is exactly what a read of the file gives back.
    fresh->name = name;
    fresh->selected = true;
    fresh->id = takeId();
    fresh->isBlueprint = true;
    ComponentReaderTable::readBlueprint(*fresh, root, path);

    auto it = blueprints.find(name);
    if (it == blueprints.end()) {
        blueprints.emplace(name, fresh);
        return fresh;
    }
    Entity* old = it->second;
    it->second = fresh;
    // The level list keeps its names; its pointer must not outlive the old blueprint.
    auto listed = levelBlueprints.find(name);
    if (listed != levelBlueprints.end()) listed->second = fresh;
    deleteEntity(old);
    return fresh;
}

// --- Level files ---

Entity* EntityFactory::readEntity(const Json::Value& entry, bool uiMode, const std::string& where) {
    if (!entry.isObject()) {
        std::cerr << where << ": a level entry is not an object; skipped" << std::endl;
        return nullptr;
    }
    Entity* entity = newEntity(where);
    if (!entity) return nullptr;
    std::string name;
    json::readString(entry, "Name", name, where);
    entity->id = takeId();
    entity->name = name.empty() ? defaultName(entity->id) : name;
    readTagAndLinks(*entity, entry, where);
    ComponentReaderTable::readFull(*entity, entry, uiMode, where);
    // Read after the components: the writer's "Active" is the entity's flag as it was saved,
    // and it outranks the Renderer's older "active".
    bool active = entity->active;
    if (json::readBool(entry, "Active", active, where)) entity->active = active;
    return entity;
}

void EntityFactory::applyPrefabOverrides(Entity& entity, const Json::Value& entry, const std::string& where) {
    ComponentReaderTable::readPrefab(entity, entry, where);
}

namespace {
// An instance takes only some values from its entry; one that the entry changes and the load
// drops is named, so that no designer's value goes without a word.
void reportUnreadValues(Entity& entity, const Json::Value& entry, InstanceForm::LoadCache& cache,
                        const std::string& where) {
    const std::vector<InstanceForm::Field> unread = InstanceForm::unreadValues(entry, entity, cache);
    if (unread.empty()) return;
    std::cerr << where << ": " << quoted(entity.name) << ": an instance of " << quoted(entity.prefabName)
              << " keeps its blueprint's " << InstanceForm::describe(unread)
              << " where the level says otherwise" << std::endl;
}
} // namespace

void EntityFactory::loadEntities(const Json::Value& entities, const std::string& where) {
    if (!entities.isArray()) {
        std::cerr << where << ": member 'entities' is not an array; no entities read" << std::endl;
        return;
    }
    // Nothing in a load changes a blueprint, and the entries live through it.
    InstanceForm::LoadCache instanceChecks;
    for (const Json::Value& entry : entities) {
        if (!entry.isObject()) {
            keepEntry(entry, false, "it is not an object", where);
            continue;
        }
        std::string prefab;
        json::readString(entry, "Prefab", prefab, where);
        Entity* entity = nullptr;
        if (!prefab.empty()) {
            bool active = false;
            json::readBool(entry, "Active", active, where);
            std::string failure;
            entity = cloneBlueprint(prefab, active, &failure);
            if (!entity) {
                keepEntry(entry, false, failure, where);
                continue;
            }
            activeEntities.push_back(entity);
            // The writer gives every instance its own name, which the designer may have changed.
            std::string name;
            if (json::readString(entry, "Name", name, where) && !name.empty()) entity->name = name;
            applyPrefabOverrides(*entity, entry, where);
            reportUnreadValues(*entity, entry, instanceChecks, where);
            // A Renderer added to the instance carries an older "active" of its own.
            entity->active = active;
            readTagAndLinks(*entity, entry, where);
        } else {
            entity = readEntity(entry, false, where);
            if (!entity) {
                keepEntry(entry, false, "there is no room for it", where);
                continue;
            }
            activeEntities.push_back(entity);
        }
        levelFileEntities.push_back(entity);
        registerWithSystems(entity);
    }
}

void EntityFactory::keepEntry(const Json::Value& entry, bool ui, const std::string& why,
                              const std::string& where) {
    std::cerr << where << ": " << (entry.isObject() ? describeEntry(entry) : std::string("an entry"))
              << " is kept but not built: " << why << std::endl;
    keptEntries.push_back(KeptEntry{entry, ui, levelFileEntities.size()});
}

std::unordered_set<std::uint32_t> EntityFactory::keptEntryNumbers(std::size_t from) const {
    std::unordered_set<std::uint32_t> numbers;
    for (std::size_t k = from; k < keptEntries.size(); ++k)
        if (keptEntries[k].entry.isObject()) numbers.insert(entryNumber(keptEntries[k].entry));
    numbers.erase(Entity::NO_ID);
    return numbers;
}

std::vector<Json::Value> EntityFactory::getKeptEntries() const {
    std::vector<Json::Value> entries;
    for (const KeptEntry& kept : keptEntries)
        entries.push_back(kept.entry);
    return entries;
}

// The end of i's chain of links in a disjoint-set forest, halving the path on the way so that
// later walks stay short.
static std::size_t representative(std::vector<std::size_t>& links, std::size_t i) {
    while (links[i] != i) {
        links[i] = links[links[i]];
        i = links[i];
    }
    return i;
}

// Links the entities of this file only (from index first of the running level): "ID" numbers
// mean nothing outside it. addChild refuses a second parent, a cycle and an entity as its own
// child, and puts the child's new number in childIds in place of the file's, so childIds stays in
// step with children. A number shared by several entities links them all, in file order.
//
// Every step is bounded so that a level of n entities links in n log n, whatever its numbers: the
// file's numbers are sorted once and each claim finds its range by binary search; which tree each
// entity hangs in is kept as links are made, so a cycle is found without walking up the ancestors
// (a chain as deep as the level is long would make that walk quadratic); and a number many
// entities share is not tried against each of them by every claim, which would make a level whose
// entities all share one number and all list it try every entity against every other.
void EntityFactory::linkChildren(std::size_t first, const std::unordered_set<std::uint32_t>& keptNumbers) {
    const std::size_t count = activeEntities.size() - first;
    std::vector<std::pair<std::uint32_t, std::size_t>> byFileId;
    byFileId.reserve(count);
    for (std::size_t c = 0; c < count; ++c)
        byFileId.emplace_back(activeEntities[first + c]->fileId, c);
    std::stable_sort(byFileId.begin(), byFileId.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The entities start unlinked, and a child that has no parent is the root of its tree, so a
    // link closes a cycle exactly when both ends are already in one tree.
    std::vector<std::size_t> tree(count);
    for (std::size_t i = 0; i < count; ++i)
        tree[i] = i;
    auto treeOf = [&tree](std::size_t i) { return representative(tree, i); };
    // The next position of byFileId, from a given one on, whose entity has no parent yet; a
    // linked child is passed over from then on, so a claim visits only the entities it can take.
    std::vector<std::size_t> unlinked(count + 1);
    for (std::size_t k = 0; k <= count; ++k)
        unlinked[k] = k;
    auto nextUnlinked = [&unlinked](std::size_t k) { return representative(unlinked, k); };
    // Up to this many entities of one number, each refused one gets a line of its own naming its
    // parent; a claim on more says in one line how many already have one.
    constexpr std::size_t NAMED_REFUSALS = 8;
    for (std::size_t p = 0; p < count; ++p) {
        Entity* parent = activeEntities[first + p];
        std::vector<std::int32_t> fileChildIds;
        fileChildIds.swap(parent->childIds);
        for (const std::int32_t childId : fileChildIds) {
            const auto number = static_cast<std::uint32_t>(childId);
            if (number == Entity::NO_ID) continue; // entities read without "ID" match nothing
            if (keptNumbers.count(number))
                keptChildLinks[parent].push_back(
                    KeptLink{parent->children.empty() ? nullptr : parent->children.back(), number});
            const auto range =
                std::equal_range(byFileId.begin(), byFileId.end(), std::make_pair(number, std::size_t(0)),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
            const auto lo = static_cast<std::size_t>(range.first - byFileId.begin());
            const auto hi = static_cast<std::size_t>(range.second - byFileId.begin());
            auto link = [&](std::size_t k) {
                const std::size_t c = byFileId[k].second;
                const std::size_t parentTree = treeOf(p);
                const std::size_t childTree = treeOf(c);
                if (!parent->addChild(activeEntities[first + c], parentTree == childTree)) return false;
                tree[childTree] = parentTree;
                unlinked[k] = k + 1;
                return true;
            };
            if (hi - lo <= NAMED_REFUSALS) {
                for (std::size_t k = lo; k < hi; ++k)
                    link(k);
                continue;
            }
            // Of the entities without a parent, only the root of the parent's own tree can be
            // refused, so this visits at most one more than it links.
            std::size_t visited = 0;
            for (std::size_t k = nextUnlinked(lo); k < hi; k = nextUnlinked(k + 1)) {
                ++visited;
                link(k);
            }
            if (visited < hi - lo)
                std::cerr << "Entity " << quoted(parent->name) << ": cannot add the " << (hi - lo - visited)
                          << " entities numbered " << number << " that already have a parent as its children"
                          << std::endl;
        }
    }
}

void EntityFactory::loadLevel(const std::string& path) {
    const std::size_t first = activeEntities.size();
    const std::size_t keptFrom = keptEntries.size();
    // path may be the bound level path itself, which a caller may change while entities load.
    const std::string where = path;
    Json::Value root;
    std::string text;
    if (!where.empty() && readJsonText(where, text)) {
        if (!startupLevel.path.empty() && startupLevel.path == where && startupLevel.text == text)
            root = std::move(startupLevel.root);
        else
            json::parse(text, root, where);
    }
    startupLevel = ReadLevel();
    *levelPath = where;
    if (root.isNull()) {
        if (where.empty())
            std::cerr << "Entity Factory: no level file named; the level is empty" << std::endl;
        else
            std::cerr << where << ": nothing loaded; the level is empty" << std::endl;
        return;
    }
    if (!root.isObject()) {
        std::cerr << where << ": a level is a JSON object; the level is empty" << std::endl;
        return;
    }
    // A broken file can say the same thing about each of thousands of entities.
    const RepeatLimiter limiter(where, std::cerr);
    // Nor may its emitters' warm-ups together hold the load up for long.
    const ParticleEmitter::WarmupScope warmups;
    if (const Json::Value* entities = findMember(root, "entities")) loadEntities(*entities, where);
    if (const Json::Value* ui = findMember(root, "ui")) {
        if (!ui->isArray()) {
            std::cerr << where << ": member 'ui' is not an array; not read" << std::endl;
        } else {
            for (const Json::Value& entry : *ui) {
                if (!entry.isObject()) {
                    keepEntry(entry, true, "it is not an object", where);
                    continue;
                }
                Entity* entity = readEntity(entry, true, where);
                if (!entity) {
                    keepEntry(entry, true, "there is no room for it", where);
                    continue;
                }
                activeEntities.push_back(entity);
                registerWithSystems(entity);
            }
        }
    }

    linkChildren(first, keptEntryNumbers(keptFrom));
    if (activeEntities.size() == first) std::cerr << where << ": the level has no entities" << std::endl;
}

// "Childs": the saved children's numbers, with the numbers of kept entries where the file had them.
void EntityFactory::writeChildLinks(const Entity& entity,
                                    const std::unordered_map<const Entity*, std::uint32_t>& numbers,
                                    Json::Value& object) const {
    auto append = [&object](std::uint32_t number) {
        Json::Value link(Json::objectValue);
        link["ID"] = Json::UInt(number);
        object["Childs"].append(link);
    };
    const auto kept = keptChildLinks.find(&entity);
    // By the child each followed; those whose child the entity no longer has go last.
    std::unordered_map<const Entity*, std::vector<std::uint32_t>> keptAfter;
    if (kept != keptChildLinks.end())
        for (const KeptLink& link : kept->second)
            keptAfter[link.after].push_back(link.number);
    auto appendKeptAfter = [&](const Entity* after) {
        auto it = keptAfter.find(after);
        if (it == keptAfter.end()) return;
        for (const std::uint32_t number : it->second)
            append(number);
        keptAfter.erase(it);
    };
    appendKeptAfter(nullptr);
    for (const Entity* child : entity.children) {
        // A child the file does not hold could only link whatever else has its number.
        const auto number = numbers.find(child);
        if (number != numbers.end()) append(number->second);
        appendKeptAfter(child);
    }
    if (kept != keptChildLinks.end())
        for (const KeptLink& link : kept->second)
            appendKeptAfter(link.after);
}

bool EntityFactory::saveLevel(const std::vector<Entity*>& entities, const std::string& path) const {
    Json::Value root(Json::objectValue);
    // Sorted, so that saving the same level twice gives the same file.
    std::set<std::string> names(unreadLevelBlueprints);
    for (const auto& listed : levelBlueprints)
        names.insert(listed.first);
    root["NumberOfBlueprints"] = Json::UInt(names.size());
    for (const std::string& name : names) {
        Json::Value element(Json::objectValue);
        element["Prefab"] = name;
        root["Blueprints"].append(element);
    }
    const std::unordered_map<const Entity*, std::uint32_t> numbers =
        fileNumbers(entities, keptEntryNumbers(0));

    // Each kept entry follows the last entity built before it in the file that is still saved.
    std::unordered_map<const Entity*, std::vector<const Json::Value*>> keptAfter;
    std::size_t built = 0;
    const Entity* lastSaved = nullptr;
    for (const KeptEntry& kept : keptEntries) {
        if (kept.ui) {
            root["ui"].append(kept.entry);
            continue;
        }
        for (; built < kept.builtBefore && built < levelFileEntities.size(); ++built)
            if (numbers.count(levelFileEntities[built])) lastSaved = levelFileEntities[built];
        keptAfter[lastSaved].push_back(&kept.entry);
    }
    auto writeKeptAfter = [&root, &keptAfter](const Entity* entity) {
        auto it = keptAfter.find(entity);
        if (it == keptAfter.end()) return;
        for (const Json::Value* entry : it->second)
            root["entities"].append(*entry);
    };
    writeKeptAfter(nullptr);
    for (const Entity* entity : entities) {
        if (!entity || entity->transient) continue;
        Json::Value object(Json::objectValue);
        object["Prefab"] = entity->prefabName;
        object["ID"] = Json::UInt(numbers.at(entity));
        writeChildLinks(*entity, numbers, object);
        serializeComponents(*entity, object);
        object["Active"] = entity->active;
        object["Name"] = entity->name;
        if (!entity->tag.empty()) object["Tag"] = entity->tag;
        root["entities"].append(object);
        writeKeptAfter(entity);
    }
    return writeJsonFile(root, path);
}

} // namespace factory
} // namespace tork

#include "entity/EntityFactory.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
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

void writeChilds(const Entity& entity, Json::Value& object) {
    for (const Entity* child : entity.children) {
        if (!child) continue;
        Json::Value link(Json::objectValue);
        link["ID"] = Json::UInt(child->id);
        object["Childs"].append(link);
    }
}

// Creatures size their detection box from the picture they show.
float rendererHeight(const Entity& entity) {
    const Renderer* renderer = entity.getComponent<Renderer>();
    return renderer ? renderer->getHeight() : 0.0f;
}

} // namespace

EntityFactory::EntityFactory(std::string folder)
    : blueprintFolder(std::move(folder)), levelFile(*this, activeEntities) {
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
    levelFile.forgetLevel();
    resetPools();
    lurePlaceCounter = 0;
}

void EntityFactory::unloadAll() {
    unloadLevel();
    for (auto& blueprint : blueprints)
        deleteEntity(blueprint.second);
    blueprints.clear();
    levelBlueprints.clear();
    levelFile.forgetBlueprintList();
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
    LevelFile::writeComponents(*entity, root);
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

void EntityFactory::loadLevel(const std::string& path) {
    levelFile.load(path);
}

bool EntityFactory::saveLevel(const std::vector<Entity*>& entities, const std::string& path,
                              std::string* failure) const {
    return levelFile.save(entities, path, failure);
}

void EntityFactory::loadLevelBlueprints() {
    levelFile.loadBlueprintList();
}

void EntityFactory::loadEntities(const Json::Value& entities, const std::string& where) {
    levelFile.loadEntities(entities, where);
}

Entity* EntityFactory::readEntity(const Json::Value& entry, bool uiMode, const std::string& where) {
    return levelFile.readEntity(entry, uiMode, where);
}

void EntityFactory::applyPrefabOverrides(Entity& entity, const Json::Value& entry, const std::string& where) {
    ComponentReaderTable::readPrefab(entity, entry, where);
}

std::vector<Json::Value> EntityFactory::getKeptEntries() const {
    return levelFile.getKeptEntries();
}

} // namespace factory
} // namespace tork

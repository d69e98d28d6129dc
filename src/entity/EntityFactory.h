// The engine system that owns every entity: the blueprints read from the blueprint folder, the
// running level's entities, the pools of parked blueprint copies and the destroyed entities.
// Entities live in memory-manager blocks; the factory reads and writes blueprint files, and level
// files through its LevelFile.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include <json/json.h>

#include "core/ISystem.h"
#include "core/Vector3D.h"
#include "entity/LevelFile.h"

namespace tork {

class Component;
class Entity;

namespace factory {

class EntityFactory : public system::ISystem {
public:
    using EntityMap = std::unordered_map<std::string, Entity*>;
    using PoolMap = std::unordered_map<std::string, std::deque<Entity*>>;

    static constexpr const char* DEFAULT_BLUEPRINT_FOLDER = "res/json/BP/";

    // Becomes the process-wide factory and the blueprint lookup of the components' writers.
    // blueprintFolder holds the blueprint files ("<name>.json"); it ends with a '/' or gets one.
    explicit EntityFactory(std::string blueprintFolder = DEFAULT_BLUEPRINT_FOLDER);
    EntityFactory(const EntityFactory&) = delete;
    EntityFactory& operator=(const EntityFactory&) = delete;
    // Deletes whatever unloadAll has not deleted yet.
    ~EntityFactory() override;

    // The factory constructed last and not yet destroyed; null when there is none.
    static EntityFactory* get();
    // The next entity number; never Entity::NO_ID. For entities the factory's parts build
    // themselves, such as the tiles of a Tiles component.
    std::uint32_t takeId();
    // The name a level entry without one is given: "entity_" and its number. The editor names
    // the objects it makes the same way, so a save and reload keep their names.
    static std::string defaultName(std::uint32_t id);
    // An empty entity in a memory-manager block; null, after one line naming where, when there is
    // no room for it.
    static Entity* newEntity(const std::string& where);

    void update(float dt, int* steps) override;
    std::string getName() const override { return "Entity Factory"; }
    // Reads the blueprints, then the blueprint list of the level at getLevelPath().
    void init() override;

    // --- Level and blueprint files ---

    // The scene's current level path: init reads the blueprint list from it and loadLevel sets
    // it. Bound to the scene's own string, so the two never disagree; without a scene (null) the
    // factory keeps one of its own, starting from the value the bound one had.
    void bindLevelPath(std::string* scenePath);
    void setLevelPath(const std::string& path) { *levelPath = path; }
    const std::string& getLevelPath() const { return *levelPath; }

    // Reads a level into the running level; a missing or unreadable file gives an empty level. An
    // entry that cannot be built (its blueprint is missing, it is no object, there is no room)
    // is kept as it was read, and every save of the level writes it back in its place.
    void loadLevel(const std::string& path);
    // Writes the level blueprints and the non-transient entities of the list (every caller passes
    // getActiveEntities()), with the entries the load kept but could not build back in their
    // places. False, after one line, when nothing was written; with failure given, why is also
    // put there (the line's reason, without the path).
    bool saveLevel(const std::vector<Entity*>& entities, const std::string& path,
                   std::string* failure = nullptr) const;
    // Every regular "*.json" file of the blueprint folder, in name order, becomes a blueprint.
    void loadBlueprints();
    // The blueprints that the level at getLevelPath() lists under "Blueprints".
    void loadLevelBlueprints();
    // The level entries of an "entities" array; where names the file in messages.
    void loadEntities(const Json::Value& entities, const std::string& where = "level");
    // A full entity from a level entry, numbered and not yet in any list; null when none is built.
    Entity* readEntity(const Json::Value& entry, bool uiMode, const std::string& where = "level");
    // One member of a blueprint file: the component built from it, or null. The caller stores it.
    Component* createComponentFromBlueprint(const std::string& key, const Json::Value& object,
                                            Entity& entity);
    // The overrides of a level entry with "Prefab" on a fresh clone of its blueprint.
    void applyPrefabOverrides(Entity& entity, const Json::Value& entry, const std::string& where = "level");
    // Writes the entity as the blueprint file of its name and makes that the blueprint of the name
    // (an older one is deleted: when entity is that blueprint, entity is gone afterwards). Without
    // alreadyPrefab the entity becomes an instance of the new blueprint. Returns the new
    // blueprint; null, with the entity and the blueprints unchanged, when nothing was saved.
    Entity* saveBlueprint(Entity* entity, bool alreadyPrefab);

    // --- Entities ---

    // A numbered copy of the blueprint with its components owned by the copy, in no list and
    // registered with no system. Null, after one line, when there is no such blueprint or no
    // room for the copy; with failure given, the reason goes there instead of the line.
    Entity* cloneBlueprint(const std::string& name, bool active, std::string* failure = nullptr);

    // Pools are filled by scripts, and one filling a pool every frame must not take the whole
    // memory block: a pool grows only while the pools and the running level together hold at
    // most this many entities. Levels and their pools hold tens.
    static constexpr std::size_t POOL_ENTITY_LIMIT = 100000;
    // Appends count inactive copies of the blueprint to the pool of that name and returns how
    // many it added: none when there is no such blueprint or the copies would pass
    // the pool entity limit, fewer when the memory block runs out. Each failure is one line, or its
    // reason in failure when that is given.
    unsigned createGameObjectPool(const std::string& name, unsigned count, std::string* failure = nullptr);
    // Entities parked in all pools.
    std::size_t getPooledCount() const;
    void setPoolEntityLimit(std::size_t limit) { poolEntityLimit = limit; }
    std::size_t getPoolEntityLimit() const { return poolEntityLimit; }
    // Takes the oldest copy out of the pool into the running level; null when the pool is empty.
    Entity* activateGameObjectFromPool(const std::string& name);
    // Moves an entity of the running level into the pool of that name; any other entity is
    // refused with one line.
    void deactivateGameObjectFromPool(const std::string& name, Entity* entity);
    // activateGameObjectFromPool, then the copy's Transform is put at position.
    Entity* instantiate(const std::string& name, const Vec3& position);
    // Moves an entity of the running level to the destroyed ones, deleted at the unload; any
    // other entity is refused with one line.
    void destroy(Entity* entity);
    // destroy for each of entities in turn, in one pass over the running level, so that a whole
    // tree leaves in time linear in its size. An entity listed twice is destroyed once.
    void destroyAll(const std::vector<Entity*>& entities);
    // The first entity of the running level with exactly this tag; null when there is none.
    Entity* findWithTag(const std::string& tag) const;
    // Appends a copy made by cloneBlueprint to the running level (the editor's prefab placement,
    // particle spawning). Refuses a null entity, a blueprint and an entity the factory already holds.
    bool addToLevel(Entity* entity);
    // Hands an entity read from a level file to the systems its components need.
    void registerWithSystems(Entity* entity);
    // Hands an instance the editor placed into the running level to the systems, as the same
    // entity read from a level file; with runScriptNow its script runs at once (the level's
    // scripts have already run).
    void registerPlaced(Entity* entity, bool runScriptNow);
    // Deletes the running level's, the pooled and the destroyed entities, each once.
    void unloadLevel();
    // unloadLevel, then the blueprints.
    void unloadAll();

    Entity* getBlueprint(const std::string& name) const;
    // Lists the blueprint of that name among the level's blueprints (written under "Blueprints"
    // with the level); false when there is no such blueprint.
    bool addLevelBlueprint(const std::string& name);
    // Deletes the blueprint of that name (its file stays). Refused, with one line, while the
    // level lists it or an entity of the running level or a pool was made from it.
    bool deleteBlueprint(const std::string& name);
    const EntityMap& getBlueprints() const { return blueprints; }
    const EntityMap& getLevelBlueprints() const { return levelBlueprints; }
    const PoolMap& getPools() const { return pools; }
    // The entries of the running level's "entities" and "ui" that the load kept but did not build.
    std::vector<Json::Value> getKeptEntries() const;
    // The running level's file: what its load kept and how it linked its entities.
    const LevelFile& getLevelFile() const { return levelFile; }
    const std::vector<Entity*>& getActiveEntities() const { return activeEntities; }
    const std::vector<Entity*>& getPendingDestroy() const { return pendingDestroy; }
    const std::string& getBlueprintFolder() const { return blueprintFolder; }

    // A blueprint name becomes a file name: the empty name and names holding '/', '\' or ".."
    // are refused, so no file outside the blueprint folder is ever read or written.
    static bool isValidBlueprintName(const std::string& name);

private:
    // How an entity joins or leaves the systems; the rules differ by the way it comes and goes.
    enum class Joining { FromLevelFile, FromPool };
    enum class Leaving { ToPool, Destroyed, Unloaded };
    // The one place where entities are handed to and taken from the systems.
    void registerEntity(Entity& entity, Joining how, const std::string& poolName);
    void unregisterEntity(Entity& entity, Leaving how);

    void deleteEntity(Entity* entity);
    Entity* readBlueprintFile(const std::string& name, const std::string& path);
    void storeBlueprint(Entity* blueprint);
    void resetPools();
    // Index in activeEntities, or -1.
    long findActive(const Entity* entity) const;
    bool holds(const Entity* entity) const;

    std::string blueprintFolder;
    std::string ownLevelPath;
    std::string* levelPath = &ownLevelPath; // the scene's when bound; never null

    EntityMap blueprints;      // owned
    EntityMap levelBlueprints; // the same entities as in blueprints, not owned
    PoolMap pools; // owned
    std::size_t poolEntityLimit = POOL_ENTITY_LIMIT;
    std::vector<Entity*> activeEntities; // owned, in creation order
    std::vector<Entity*> pendingDestroy; // owned until the unload
    std::uint32_t entityCounter = 0;     // the next entity number; never Entity::NO_ID

    // The level file's entries, links and kept entries; it appends to activeEntities.
    LevelFile levelFile;
};

} // namespace factory
} // namespace tork

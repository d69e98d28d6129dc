// The running level's file on the entity factory's behalf: reads its entries into the factory's
// level, links their "Childs", keeps what it could not build for the next save, and writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <json/json.h>

namespace tork {

class Entity;

namespace factory {

class EntityFactory;

class LevelFile {
public:
    // level is the factory's list of the running level's entities, which the load appends to.
    LevelFile(EntityFactory& factory, std::vector<Entity*>& level);
    LevelFile(const LevelFile&) = delete;
    LevelFile& operator=(const LevelFile&) = delete;

    // EntityFactory::loadLevel.
    void load(const std::string& path);
    // EntityFactory::saveLevel.
    bool save(const std::vector<Entity*>& entities, const std::string& path, std::string* failure) const;
    // EntityFactory::loadLevelBlueprints: the names the level at the factory's level path lists
    // under "Blueprints". The file is kept for start-up's load of the same level.
    void loadBlueprintList();
    // EntityFactory::loadEntities.
    void loadEntities(const Json::Value& entities, const std::string& where);
    // EntityFactory::readEntity.
    Entity* readEntity(const Json::Value& entry, bool uiMode, const std::string& where);
    // The entries of the running level's "entities" and "ui" that the load kept but did not build.
    std::vector<Json::Value> getKeptEntries() const;
    // How many entities the last load's link pass looked at as children, over all its claims:
    // the cost of linking, which a level whose entities share one number must not make quadratic.
    std::size_t getLinkCandidates() const { return linkCandidates; }
    // The level is unloaded: nothing of its file is kept for a save.
    void forgetLevel();
    // The blueprints are gone: the names of the list that could not be read go too.
    void forgetBlueprintList();

    // The entity's members as its components write them, in a level entry or a blueprint file.
    static void writeComponents(const Entity& entity, Json::Value& object);

private:
    // Links the "Childs" of the entities read from one file: those from index first of the level.
    // A number that a kept entry holds stays a link of its parent for the next save.
    void linkChildren(std::size_t first, const std::unordered_set<std::uint32_t>& keptNumbers);
    // The "ID" numbers of the kept entries from index from on: no built entity may take them.
    std::unordered_set<std::uint32_t> keptEntryNumbers(std::size_t from) const;
    // Holds an entry the load could not build; why says what kept it from being built.
    void keepEntry(const Json::Value& entry, bool ui, const std::string& why, const std::string& where);
    void writeChildLinks(const Entity& entity,
                         const std::unordered_map<const Entity*, std::uint32_t>& numbers,
                         Json::Value& object) const;

    EntityFactory& factory;
    std::vector<Entity*>& level;

    // The level file as init read and parsed it: start-up's load of the same, unchanged file
    // takes the parsed value instead of parsing it a second time.
    struct ReadLevel {
        std::string path;
        std::string text;
        Json::Value root;
    };
    ReadLevel startupLevel;

    // Names the first level lists under "Blueprints" whose blueprint could not be read: the level
    // still names them when saved.
    std::set<std::string> unreadLevelBlueprints;

    // What the running level's file held that no entity stands for, kept for its next save until
    // the level is unloaded. An entry of "entities" goes back after the last entity still in the
    // level of those built before it in the file (levelFileEntities), or first when there is none.
    struct KeptEntry {
        Json::Value entry;
        bool ui = false;
        std::size_t builtBefore = 0; // entities of levelFileEntities before it
    };
    std::vector<KeptEntry> keptEntries;
    std::vector<const Entity*> levelFileEntities; // built from "entities", in file order
    // A parent's "Childs" numbers held by kept entries, each after the child it followed in the file
    // (null: first).
    struct KeptLink {
        const Entity* after = nullptr;
        std::uint32_t number = 0;
    };
    std::unordered_map<const Entity*, std::vector<KeptLink>> keptChildLinks;
    std::size_t linkCandidates = 0;
};

} // namespace factory
} // namespace tork

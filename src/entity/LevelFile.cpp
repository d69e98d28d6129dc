#include "entity/LevelFile.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <utility>

#include "core/Quoted.h"
#include "core/RepeatLimiter.h"
#include "entity/Component.h"
#include "entity/ComponentReaderTable.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/InstanceForm.h"
#include "entity/JsonFile.h"
#include "simulation/ParticleEmitter.h"

namespace tork {
namespace factory {

namespace {

namespace fs = std::filesystem;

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

LevelFile::LevelFile(EntityFactory& factory, std::vector<Entity*>& level) : factory(factory), level(level) {}

// The entity's members as its components write them.
void LevelFile::writeComponents(const Entity& entity, Json::Value& object) {
    for (const auto& entry : entity.getComponents())
        if (entry.second) entry.second->serialize(object);
}

void LevelFile::forgetLevel() {
    keptEntries.clear();
    levelFileEntities.clear();
    keptChildLinks.clear();
}

void LevelFile::forgetBlueprintList() {
    unreadLevelBlueprints.clear();
}

void LevelFile::loadBlueprintList() {
    // A copy: nothing below may change what the messages name.
    const std::string levelPath = factory.getLevelPath();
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
        if (!EntityFactory::isValidBlueprintName(prefab)) {
            std::cerr << levelPath << ": " << quoted(prefab) << " is not a blueprint name; not read"
                      << std::endl;
            continue;
        }
        std::error_code ec;
        if (!fs::is_regular_file(factory.getBlueprintFolder() + prefab + ".json", ec)) {
            std::cerr << prefab << " not found!" << std::endl;
            unreadLevelBlueprints.insert(prefab);
            continue;
        }
        if (!factory.addLevelBlueprint(prefab))
            unreadLevelBlueprints.insert(prefab); // the file's own fault was told when it was read
    }
}

Entity* LevelFile::readEntity(const Json::Value& entry, bool uiMode, const std::string& where) {
    if (!entry.isObject()) {
        std::cerr << where << ": a level entry is not an object; skipped" << std::endl;
        return nullptr;
    }
    Entity* entity = EntityFactory::newEntity(where);
    if (!entity) return nullptr;
    std::string name;
    json::readString(entry, "Name", name, where);
    entity->id = factory.takeId();
    entity->name = name.empty() ? EntityFactory::defaultName(entity->id) : name;
    readTagAndLinks(*entity, entry, where);
    ComponentReaderTable::readFull(*entity, entry, uiMode, where);
    // Read after the components: the writer's "Active" is the entity's flag as it was saved,
    // and it outranks the Renderer's older "active".
    bool active = entity->active;
    if (json::readBool(entry, "Active", active, where)) entity->active = active;
    return entity;
}

void LevelFile::loadEntities(const Json::Value& entities, const std::string& where) {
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
            entity = factory.cloneBlueprint(prefab, active, &failure);
            if (!entity) {
                keepEntry(entry, false, failure, where);
                continue;
            }
            level.push_back(entity);
            // The writer gives every instance its own name, which the designer may have changed.
            std::string name;
            if (json::readString(entry, "Name", name, where) && !name.empty()) entity->name = name;
            factory.applyPrefabOverrides(*entity, entry, where);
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
            level.push_back(entity);
        }
        levelFileEntities.push_back(entity);
        factory.registerWithSystems(entity);
    }
}

void LevelFile::keepEntry(const Json::Value& entry, bool ui, const std::string& why,
                          const std::string& where) {
    std::cerr << where << ": " << (entry.isObject() ? describeEntry(entry) : std::string("an entry"))
              << " is kept but not built: " << why << std::endl;
    keptEntries.push_back(KeptEntry{entry, ui, levelFileEntities.size()});
}

std::unordered_set<std::uint32_t> LevelFile::keptEntryNumbers(std::size_t from) const {
    std::unordered_set<std::uint32_t> numbers;
    for (std::size_t k = from; k < keptEntries.size(); ++k)
        if (keptEntries[k].entry.isObject()) numbers.insert(entryNumber(keptEntries[k].entry));
    numbers.erase(Entity::NO_ID);
    return numbers;
}

std::vector<Json::Value> LevelFile::getKeptEntries() const {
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
void LevelFile::linkChildren(std::size_t first, const std::unordered_set<std::uint32_t>& keptNumbers) {
    const std::size_t count = level.size() - first;
    linkCandidates = 0;
    std::vector<std::pair<std::uint32_t, std::size_t>> byFileId;
    byFileId.reserve(count);
    for (std::size_t c = 0; c < count; ++c)
        byFileId.emplace_back(level[first + c]->fileId, c);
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
        Entity* parent = level[first + p];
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
                if (!parent->addChild(level[first + c], parentTree == childTree)) return false;
                tree[childTree] = parentTree;
                unlinked[k] = k + 1;
                return true;
            };
            if (hi - lo <= NAMED_REFUSALS) {
                linkCandidates += hi - lo;
                for (std::size_t k = lo; k < hi; ++k)
                    link(k);
                continue;
            }
            // Of the entities without a parent, only the root of the parent's own tree can be
            // refused, so this visits at most one more than it links.
            std::size_t visited = 0;
            for (std::size_t k = nextUnlinked(lo); k < hi; k = nextUnlinked(k + 1)) {
                ++linkCandidates;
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

void LevelFile::load(const std::string& path) {
    const std::size_t first = level.size();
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
    factory.setLevelPath(where);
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
                level.push_back(entity);
                factory.registerWithSystems(entity);
            }
        }
    }

    linkChildren(first, keptEntryNumbers(keptFrom));
    if (level.size() == first) std::cerr << where << ": the level has no entities" << std::endl;
}

// "Childs": the saved children's numbers, with the numbers of kept entries where the file had them.
void LevelFile::writeChildLinks(const Entity& entity,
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

bool LevelFile::save(const std::vector<Entity*>& entities, const std::string& path,
                     std::string* failure) const {
    Json::Value root(Json::objectValue);
    // Sorted, so that saving the same level twice gives the same file.
    std::set<std::string> names(unreadLevelBlueprints);
    for (const auto& listed : factory.getLevelBlueprints())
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
        writeComponents(*entity, object);
        object["Active"] = entity->active;
        object["Name"] = entity->name;
        if (!entity->tag.empty()) object["Tag"] = entity->tag;
        root["entities"].append(object);
        writeKeptAfter(entity);
    }
    return writeJsonFile(root, path, failure);
}

} // namespace factory
} // namespace tork

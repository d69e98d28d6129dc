#include "entity/InstanceForm.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <typeindex>
#include <utility>

#include "core/MemoryManager.h"
#include "core/Quoted.h"
#include "entity/BlueprintLookup.h"
#include "entity/Component.h"
#include "entity/ComponentReaderTable.h"
#include "entity/Entity.h"

namespace tork {

namespace {

// The writers keep floats; a file may hold the same number with more digits.
bool sameValue(const Json::Value& a, const Json::Value& b) {
    if (a.isDouble() && b.isDouble()) {
        const float x = static_cast<float>(a.asDouble());
        const float y = static_cast<float>(b.asDouble());
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    if (a.isArray() && b.isArray()) {
        if (a.size() != b.size()) return false;
        for (Json::ArrayIndex i = 0; i < a.size(); ++i)
            if (!sameValue(a[i], b[i])) return false;
        return true;
    }
    if (a.isObject() && b.isObject()) {
        if (a.size() != b.size()) return false;
        // Members are kept in name order: equal objects list the same names side by side.
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i.name() != j.name() || !sameValue(*i, *j)) return false;
        return true;
    }
    return a == b;
}

const Json::Value* memberOf(const Json::Value& object, std::string_view key) {
    if (!object.isObject()) return nullptr;
    return object.find(key.data(), key.data() + key.size());
}

// The name of an object's member, without a copy.
std::string_view nameOf(const Json::Value::const_iterator& it) {
    const char* end = nullptr;
    const char* begin = it.memberName(&end);
    return begin ? std::string_view(begin, static_cast<std::size_t>(end - begin)) : std::string_view();
}

// A member of an entry that says something else than the blueprint, or what the blueprint lacks.
struct Differing {
    std::string_view member;
    const Json::Value* given;
    const Json::Value* blueprint; // null when the blueprint does not write it
};

// The members of given whose values are not the blueprint's. Objects keep their members in
// name order, so the two are walked side by side instead of looking every name up.
void differingMembers(const Json::Value& given, const Json::Value* blueprint, std::vector<Differing>& out) {
    const bool walk = blueprint && blueprint->isObject();
    Json::Value::const_iterator b = walk ? blueprint->begin() : Json::Value::const_iterator();
    const Json::Value::const_iterator bEnd = walk ? blueprint->end() : Json::Value::const_iterator();
    for (Json::Value::const_iterator g = given.begin(); g != given.end(); ++g) {
        const std::string_view member = nameOf(g);
        const Json::Value* original = nullptr;
        if (walk) {
            while (b != bEnd && nameOf(b) < member)
                ++b;
            if (b != bEnd && nameOf(b) == member) original = &*b;
        }
        if (!original || !sameValue(*g, *original)) out.push_back({member, &*g, original});
    }
}

const char* const PLACE = "TransformComponent";

// Members of an instance's entry that no component of the instance is read from, apart from the
// place, which every instance has its own of.
bool readElsewhere(std::string_view member) {
    return member == PLACE || member == "ID" || member == "Name" || member == "Active" || member == "Tag" ||
           member == "Childs" || member == "Prefab";
}

// Whether two entries hold the same component objects, value for value, apart from the place.
bool sameApartFromPlace(const Json::Value& a, const Json::Value& b) {
    auto i = a.begin();
    auto j = b.begin();
    for (;;) {
        while (i != a.end() && readElsewhere(nameOf(i)))
            ++i;
        while (j != b.end() && readElsewhere(nameOf(j)))
            ++j;
        if (i == a.end() || j == b.end()) return i == a.end() && j == b.end();
        if (nameOf(i) != nameOf(j) || !(*i == *j)) return false;
        ++i;
        ++j;
    }
}

// The writers compare with the blueprint that the prefab name names; without one they write
// every value. The name comes back when this goes.
class PrefabNameCleared {
public:
    explicit PrefabNameCleared(Entity& entity) : entity(entity), prefab(std::move(entity.prefabName)) {
        entity.prefabName.clear();
    }
    ~PrefabNameCleared() { entity.prefabName = std::move(prefab); }
    PrefabNameCleared(const PrefabNameCleared&) = delete;
    PrefabNameCleared& operator=(const PrefabNameCleared&) = delete;

private:
    Entity& entity;
    std::string prefab;
};

} // namespace

Json::Value InstanceForm::fullForm(Entity& entity) {
    Json::Value out(Json::objectValue);
    const PrefabNameCleared whole(entity);
    for (const auto& entry : entity.getComponents())
        if (entry.second) entry.second->serialize(out);
    return out;
}

InstanceForm::LoadCache::Blueprint& InstanceForm::LoadCache::of(Entity& blueprint) {
    auto found = blueprints.find(&blueprint);
    if (found == blueprints.end())
        found = blueprints.emplace(&blueprint, Blueprint{fullForm(blueprint), {}}).first;
    return found->second;
}

std::vector<InstanceForm::Field> InstanceForm::unreadValues(const Json::Value& entry, Entity& entity,
                                                            LoadCache& cache) {
    std::vector<Field> unread;
    if (!entry.isObject() || entity.prefabName.empty()) return unread;
    Entity* blueprint = findBlueprint(entity.prefabName);
    if (!blueprint) return unread;
    LoadCache::Blueprint& known = cache.of(*blueprint);
    // What an instance holds after its read depends on its blueprint and its entry's component
    // objects; only its place, which no other component writes, differs from instance to
    // instance. So the rest is compared once for each kind of entry.
    const LoadCache::Entry* same = nullptr;
    for (const LoadCache::Entry& remembered : known.entries)
        if (sameApartFromPlace(*remembered.entry, entry)) {
            same = &remembered;
            break;
        }
    const PrefabNameCleared whole(entity);
    if (same) {
        unread = same->unread;
    } else {
        compareWithInstance(entry, entity, *blueprint, known.form, false, unread);
        if (known.entries.size() < LoadCache::ENTRIES_KEPT) known.entries.push_back({&entry, unread});
    }
    compareWithInstance(entry, entity, *blueprint, known.form, true, unread);
    // In the entry's order of components, as the names are listed.
    std::stable_sort(unread.begin(), unread.end(),
                     [](const Field& a, const Field& b) { return a.component < b.component; });
    return unread;
}

void InstanceForm::compareWithInstance(const Json::Value& entry, Entity& entity, const Entity& blueprint,
                                       const Json::Value& original, bool place, std::vector<Field>& unread) {
    // A value is dropped when the instance holds the blueprint's value instead of it. A value
    // the entry gives as the blueprint's own therefore never is, and the instance's side (each
    // component written whole, as fullForm writes it) is needed only for the others.
    std::vector<Differing> differing;
    for (Json::Value::const_iterator it = entry.begin(); it != entry.end(); ++it) {
        const std::string_view key = nameOf(it);
        if ((key == PLACE) != place) continue;
        const ComponentReader* row = ComponentReaderTable::find(key);
        // A component the blueprint lacks was read whole, by the rules of a full entity.
        if (!row || !row->present || !row->present(blueprint) || !row->component) continue;
        // The blueprint may write its component under the other key (a static Body read as a
        // Rigidbody): then every difference counts.
        const Json::Value* before = memberOf(original, key);
        const Json::Value& given = *it;
        differing.clear();
        if (given.isObject()) {
            differingMembers(given, before, differing);
            if (differing.empty()) continue;
        } else if (!given.isArray() || (before && sameValue(given, *before))) {
            continue;
        }
        const Component* component = row->component(entity);
        if (!component) continue;
        Json::Value held(Json::objectValue);
        component->serialize(held);
        const Json::Value* kept = memberOf(held, key);
        if (!kept) continue;
        auto dropped = [](const Json::Value& wanted, const Json::Value& got,
                          const Json::Value* blueprintValue) {
            // A value the reader changed on its own (a clamp it reports) is not the blueprint's.
            return !sameValue(wanted, got) && (!blueprintValue || sameValue(got, *blueprintValue));
        };
        if (given.isObject() && kept->isObject()) {
            for (const Differing& d : differing)
                if (const Json::Value* value = memberOf(*kept, d.member))
                    if (dropped(*d.given, *value, d.blueprint))
                        unread.push_back({std::string(key), std::string(d.member)});
        } else if (given.isArray() && kept->isArray() && dropped(given, *kept, before)) {
            // A value of the wrong form is the reader's to name.
            unread.push_back({std::string(key), ""});
        }
    }
}

Json::Value InstanceForm::fullForm(Entity& entity, const Component& component) {
    Json::Value out(Json::objectValue);
    const PrefabNameCleared whole(entity);
    component.serialize(out);
    return out;
}

namespace {
// Whether an instance's entry is read into the component (one of the blueprint's).
bool readOnInstances(const Entity& blueprint, const Component* component) {
    for (const ComponentReader& row : ComponentReaderTable::rows())
        if (row.readPrefab && row.component && row.component(blueprint) == component) return true;
    return false;
}
} // namespace

std::vector<InstanceForm::Field> InstanceForm::lostOnReload(Entity& entity,
                                                            const std::vector<std::type_index>& edited) {
    if (entity.isBlueprint || entity.prefabName.empty() || edited.empty()) return {};
    const Entity* blueprint = findBlueprint(entity.prefabName);
    if (!blueprint) return {};
    Entity* copy = memory::create<Entity>(blueprint->active, false);
    if (!copy) return {};
    copy->name = blueprint->name;
    copy->prefabName = blueprint->name;
    Json::Value entry(Json::objectValue);
    std::vector<const Component*> judged; // the entity's edited components
    const Entity::ComponentMap own = entity.getComponents();
    for (const auto& [type, component] : blueprint->getComponents()) {
        if (!component) continue;
        const bool isEdited = std::find(edited.begin(), edited.end(), type) != edited.end();
        if (!isEdited && !readOnInstances(*blueprint, component)) continue;
        Component* clone = component->clone();
        if (!clone) continue;
        // The base's owner only: an emitter that took its owner the usual way would start and
        // join the particle system.
        clone->Component::setGameObject(copy);
        copy->addComponent(clone);
        const auto mine = own.find(type);
        if (mine == own.end() || !mine->second) continue;
        mine->second->serialize(entry);
        if (isEdited) judged.push_back(mine->second);
    }
    ComponentReaderTable::readPrefab(*copy, entry, "");
    // Against the full forms, not the entry: a value the instance's writer leaves out is lost
    // as surely as one the reader skips.
    Json::Value now(Json::objectValue);
    {
        const PrefabNameCleared whole(entity);
        for (const Component* component : judged)
            component->serialize(now);
    }
    std::vector<Field> lost = changedFields(fullForm(*copy), now);
    memory::destroy(copy);
    return lost;
}

std::vector<InstanceForm::Field> InstanceForm::changedFields(const Json::Value& before,
                                                             const Json::Value& after) {
    std::vector<Field> changed;
    auto compare = [&](const std::string& key) {
        const Json::Value* was = memberOf(before, key);
        const Json::Value* now = memberOf(after, key);
        if (!was || !now) return; // a component added or removed: not a value edit
        if (was->isObject() && now->isObject()) {
            for (const std::string& member : now->getMemberNames()) {
                const Json::Value* old = memberOf(*was, member);
                if (!old || !sameValue(*old, (*now)[member])) changed.push_back({key, member});
            }
            for (const std::string& member : was->getMemberNames())
                if (!now->isMember(member)) changed.push_back({key, member});
        } else if (!sameValue(*was, *now)) {
            changed.push_back({key, ""});
        }
    };
    if (!after.isObject()) return changed;
    for (const std::string& key : after.getMemberNames())
        compare(key);
    return changed;
}

std::string InstanceForm::describe(const std::vector<Field>& fields) {
    std::string text;
    for (const Field& field : fields) {
        if (!text.empty()) text += ", ";
        text += quoted(field.component);
        if (!field.member.empty()) text += " " + quoted(field.member);
    }
    return text;
}

} // namespace tork

#include "entity/InstanceForm.h"

#include <cmath>
#include <typeindex>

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
        for (const std::string& key : a.getMemberNames())
            if (!b.isMember(key) || !sameValue(a[key], b[key])) return false;
        return true;
    }
    return a == b;
}

const Json::Value* memberOf(const Json::Value& object, const std::string& key) {
    if (!object.isObject()) return nullptr;
    return object.find(key.data(), key.data() + key.size());
}

} // namespace

Json::Value InstanceForm::fullForm(Entity& entity) {
    Json::Value out(Json::objectValue);
    // The writers compare with the blueprint that the prefab name names; without one they
    // write every value.
    const std::string prefab = entity.prefabName;
    entity.prefabName.clear();
    for (const auto& entry : entity.getComponents())
        if (entry.second) entry.second->serialize(out);
    entity.prefabName = prefab;
    return out;
}

std::vector<InstanceForm::Field> InstanceForm::unreadValues(const Json::Value& entry, Entity& entity) {
    std::vector<Field> unread;
    if (!entry.isObject() || entity.prefabName.empty()) return unread;
    Entity* blueprint = findBlueprint(entity.prefabName);
    if (!blueprint) return unread;
    const Json::Value held = fullForm(entity);
    const Json::Value original = fullForm(*blueprint);
    for (const std::string& key : entry.getMemberNames()) {
        const ComponentReader* row = ComponentReaderTable::find(key);
        // A component the blueprint lacks was read whole, by the rules of a full entity.
        if (!row || !row->present || !row->present(*blueprint)) continue;
        const Json::Value* kept = memberOf(held, key);
        if (!kept) continue;
        // The blueprint may write its component under the other key (a static Body read as a
        // Rigidbody): then every difference counts.
        const Json::Value* before = memberOf(original, key);
        const Json::Value& given = entry[key];
        auto dropped = [&](const Json::Value& wanted, const Json::Value& got, const Json::Value* blueprintValue) {
            // A value the reader changed on its own (a clamp it reports) is not the blueprint's.
            return !sameValue(wanted, got) && (!blueprintValue || sameValue(got, *blueprintValue));
        };
        if (given.isObject() && kept->isObject()) {
            for (const std::string& member : given.getMemberNames())
                if (const Json::Value* value = memberOf(*kept, member))
                    if (dropped(given[member], *value, before ? memberOf(*before, member) : nullptr))
                        unread.push_back({key, member});
        } else if (given.isArray() && kept->isArray() && dropped(given, *kept, before)) {
            // A value of the wrong form is the reader's to name.
            unread.push_back({key, ""});
        }
    }
    return unread;
}

std::vector<InstanceForm::Field> InstanceForm::lostOnReload(Entity& entity) {
    if (entity.isBlueprint || entity.prefabName.empty()) return {};
    const Entity* blueprint = findBlueprint(entity.prefabName);
    if (!blueprint) return {};
    Json::Value entry(Json::objectValue);
    for (const auto& [type, component] : entity.getComponents())
        if (component && blueprint->getComponents().count(type)) component->serialize(entry);
    Entity* copy = memory::create<Entity>(*blueprint);
    if (!copy) return {};
    // The base's owner only: an emitter that took its owner the usual way would start and join
    // the particle system.
    for (const auto& component : copy->getComponents())
        if (component.second) component.second->Component::setGameObject(copy);
    ComponentReaderTable::readPrefab(*copy, entry, "");
    // Against the full forms, not the entry: a value the instance's writer leaves out is lost
    // as surely as one the reader skips.
    std::vector<Field> lost = changedFields(fullForm(*copy), fullForm(entity));
    memory::destroy(copy);
    return lost;
}

std::vector<InstanceForm::Field> InstanceForm::changedFields(const Json::Value& before, const Json::Value& after) {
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

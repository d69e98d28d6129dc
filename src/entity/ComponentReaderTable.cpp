/*
 * Maps each component's JSON key to its class's static readers and drives the three read modes
 * over that table. Full mode walks the rows in table order, and blueprint mode walks the file's
 * member names with LastInBlueprint rows in a second pass. Prefab mode applies FirstInPrefab
 * overrides first and builds components the clone lacks as in full mode. Every mode ends by
 * calling each row's finish hook on the whole entity.
 */
#include "entity/ComponentReaderTable.h"

#include <vector>

#include "entity/Component.h"
#include "entity/Entity.h"
#include "entity/Transform.h"
#include "graphics/Animator.h"
#include "graphics/Renderer.h"
#include "graphics/Text.h"
#include "scripting/Script.h"
#include "simulation/AI.h"
#include "simulation/Body.h"
#include "simulation/Collider.h"
#include "simulation/ElevatorComponent.h"
#include "simulation/Goo.h"
#include "simulation/Lure.h"
#include "simulation/ParticleEmitter.h"
#include "simulation/PressurePlateComponent.h"
#include "simulation/Tiles.h"

namespace tork {

namespace {

using Order = ComponentReader::Order;

// Fills a row's present column: one instantiation per component class, so rows need no
// hand-written check.
template <class T> bool holds(const Entity& entity) {
    return entity.hasComponent<T>();
}

template <class T> Component* componentOf(const Entity& entity) {
    return entity.getComponent<T>();
}

// Full mode reads the rows in this order: the Renderer before the Animator, whose texture
// states go into it. A row without readers is a component still to come: its key is known
// and read in no mode until its readers are named here.
// clang-format off
const std::vector<ComponentReader> ROWS = {
    // key                      full                 blueprint                 prefab               finish   order   present   component
    {"TransformComponent", &Transform::readFull, &Transform::readBlueprint, &Transform::readPrefab, nullptr, Order::Table, &holds<Transform>, &componentOf<Transform>},
    {"RendererComponent", &Renderer::readFull, &Renderer::readBlueprint, &Renderer::readPrefab, nullptr, Order::Table, &holds<Renderer>, &componentOf<Renderer>},
    {"AnimatorComponent", &Animator::readFull, &Animator::readBlueprint, &Animator::readPrefab, nullptr, Order::LastInBlueprint, &holds<Animator>, &componentOf<Animator>},
    {"ColliderComponent", &Collider::readFull, &Collider::readBlueprint, &Collider::readPrefab, &Collider::finishRead, Order::Table, &holds<Collider>, &componentOf<Collider>},
    {"RigidbodyComponent", &Body::readRigidbodyFull, &Body::readRigidbodyBlueprint, &Body::readRigidbodyPrefab, nullptr, Order::Table, &holds<Body>, &componentOf<Body>},
    {"StaticbodyComponent", &Body::readStaticbodyFull, &Body::readStaticbodyBlueprint, &Body::readStaticbodyPrefab, nullptr, Order::Table, &holds<Body>, &componentOf<Body>},
    {"GooComponent", &Goo::readFull, &Goo::readBlueprint, nullptr, nullptr, Order::Table, &holds<Goo>, &componentOf<Goo>},
    {"LureComponent", &Lure::readFull, &Lure::readBlueprint, nullptr, nullptr, Order::Table, &holds<Lure>, &componentOf<Lure>},
    {"PressurePlateComponent", &PressurePlateComponent::readFull, &PressurePlateComponent::readBlueprint, nullptr, nullptr, Order::Table, &holds<PressurePlateComponent>, &componentOf<PressurePlateComponent>},
    {"ElevatorComponent", &ElevatorComponent::readFull, &ElevatorComponent::readBlueprint, nullptr, nullptr, Order::Table, &holds<ElevatorComponent>, &componentOf<ElevatorComponent>},
    {"ScriptComponent", &Script::readFull, &Script::readBlueprint, &Script::readPrefab, nullptr, Order::Table, &holds<Script>, &componentOf<Script>},
    {"TextComponent", &Text::readFull, &Text::readBlueprint, &Text::readPrefab, nullptr, Order::Table, &holds<Text>, &componentOf<Text>},
    {"TilesComponent", &Tiles::readFull, &Tiles::readBlueprint, nullptr, nullptr, Order::Table, &holds<Tiles>, &componentOf<Tiles>},
    {"ParticleEmitterComponent", &ParticleEmitter::readFull, &ParticleEmitter::readBlueprint, &ParticleEmitter::readPrefab, nullptr, Order::FirstInPrefab, &holds<ParticleEmitter>, &componentOf<ParticleEmitter>},
    {"AIComponent", &AI::readFull, &AI::readBlueprint, nullptr, &AI::finishRead, Order::Table, &holds<AI>, &componentOf<AI>},
};
// clang-format on

const Json::Value& member(const Json::Value& object, const char* key) {
    // Function-local static, so the null value returned by reference outlives the call for a
    // non-object or a missing key.
    static const Json::Value none;
    if (!object.isObject()) return none;
    // find takes the key as a begin and end pointer and gives null when it is absent, so nothing
    // is added to the entry.
    const Json::Value* found = object.find(key, key + std::char_traits<char>::length(key));
    return found ? *found : none;
}

bool has(const Json::Value& object, const char* key) {
    return object.isObject() && object.isMember(key);
}

void finish(Entity& entity, const ReadContext& ctx) {
    // Table order, so the Collider's hook runs before the AI's; hooks run for rows whose key the
    // entry lacked as well.
    for (const ComponentReader& row : ROWS)
        if (row.finishRead) row.finishRead(entity, ctx);
}

} // namespace

const std::vector<ComponentReader>& ComponentReaderTable::rows() {
    return ROWS;
}

const ComponentReader* ComponentReaderTable::find(std::string_view key) {
    // Linear and first match; the table's keys are distinct, so at most one row fits.
    for (const ComponentReader& row : ROWS)
        if (key == row.key) return &row;
    return nullptr;
}

void ComponentReaderTable::readFull(Entity& entity, const Json::Value& entry, bool uiMode,
                                    const std::string& where) {
    // One Full-mode context, shared by every reader of this entry and by the finish hooks.
    ReadContext ctx;
    ctx.mode = ReadMode::Full;
    ctx.uiMode = uiMode;
    ctx.entry = &entry;
    ctx.where = where;
    for (const ComponentReader& row : ROWS)
        if (row.readFull && has(entry, row.key)) row.readFull(entity, member(entry, row.key), ctx);
    finish(entity, ctx);
}

Component* ComponentReaderTable::readBlueprintMember(Entity& entity, const std::string& key,
                                                     const Json::Value& object, const Json::Value& root,
                                                     const std::string& where) {
    const ComponentReader* row = find(key);
    if (!row || !row->readBlueprint) return nullptr;
    ReadContext ctx;
    ctx.mode = ReadMode::Blueprint;
    // The whole file, not just this member, goes in as ctx.entry, so a reader can consult sibling
    // members; uiMode keeps its default.
    ctx.entry = &root;
    ctx.where = where;
    return row->readBlueprint(entity, object, ctx);
}

void ComponentReaderTable::readBlueprint(Entity& entity, const Json::Value& root, const std::string& where) {
    if (!root.isObject()) return;
    // jsoncpp gives the names sorted, so AnimatorComponent comes before RendererComponent; the
    // second pass is what still builds the Animator after the Renderer.
    const std::vector<std::string> keys = root.getMemberNames(); // key order
    for (const Order pass : {Order::Table, Order::LastInBlueprint})
        for (const std::string& key : keys) {
            const ComponentReader* row = find(key);
            if (!row) continue;
            // FirstInPrefab rows count as ordinary here; only LastInBlueprint rows wait for the
            // second pass.
            if ((row->order == Order::LastInBlueprint) != (pass == Order::LastInBlueprint)) continue;
            // A class already stored makes addComponent destroy the new component with a message,
            // so the first member read wins.
            if (Component* component = readBlueprintMember(entity, key, root[key], root, where))
                entity.addComponent(component);
        }
    ReadContext ctx;
    ctx.mode = ReadMode::Blueprint;
    ctx.entry = &root;
    ctx.where = where;
    finish(entity, ctx);
}

void ComponentReaderTable::readPrefab(Entity& entity, const Json::Value& entry, const std::string& where) {
    ReadContext ctx;
    ctx.mode = ReadMode::Prefab;
    ctx.entry = &entry;
    ctx.where = where;
    // Components added to the instance in the editor have no blueprint value to override: the
    // writer wrote them whole, and they are read back whole.
    ReadContext added = ctx;
    added.mode = ReadMode::Full;
    // The rows read through their full reader here, whose finish hooks must also see Full mode.
    std::vector<const ComponentReader*> built;
    for (const Order pass : {Order::FirstInPrefab, Order::Table})
        for (const ComponentReader& row : ROWS) {
            if (!has(entry, row.key)) continue;
            // The clone lacks this component: it is built only in the Table pass, so a
            // FirstInPrefab row such as the emitter is then read at its table place, not first,
            // and never twice.
            if (row.readFull && row.present && !row.present(entity)) {
                if (pass != Order::Table) continue;
                row.readFull(entity, member(entry, row.key), added);
                built.push_back(&row);
                continue;
            }
            // For a component the clone has, FirstInPrefab rows are applied only in the first pass
            // and all others only in the second.
            if ((row.order == Order::FirstInPrefab) != (pass == Order::FirstInPrefab)) continue;
            // Rows without a prefab reader, such as Goo or Tiles, ignore their key on a clone that
            // already has the component.
            if (row.readPrefab) row.readPrefab(entity, member(entry, row.key), ctx);
        }
    // Built rows get their hook in Full mode here and again in Prefab mode from finish below.
    for (const ComponentReader* row : built)
        if (row->finishRead) row->finishRead(entity, added);
    finish(entity, ctx);
}

} // namespace tork

#include "simulation/ParticleEmitter.h"

#include <iostream>

#include <json/json.h>

#include "core/MemoryManager.h"
#include "entity/Entity.h"
#include "entity/JsonFile.h"

namespace tork {

namespace {

const char* const MEMBER = "ParticleEmitterComponent";

// Every setting with its key, in declaration order. The reader and the writer both walk this
// one list, so a key can never be written under one name and read under another.
template <class E, class Visit> void forEachSetting(E& e, Visit&& v) {
    v("renderParticles", e.renderParticles);
    v("texture.name", e.textureName);
    v("texture.depth", e.textureDepth);
    v("texture.width", e.textureWidth);
    v("texture.height", e.textureHeight);
    v("texture.transparency", e.transparency);
    v("texture.r", e.colorR);
    v("texture.g", e.colorG);
    v("texture.b", e.colorB);
    v("maxParticles", e.maxParticles);
    v("warmupTime", e.warmupTime);
    v("startLifeTime", e.startLifeTime);
    v("startRotation", e.startRotation);
    v("startScale.x", e.startScale.x);
    v("startScale.y", e.startScale.y);
    v("startScale.z", e.startScale.z);
    v("startDir.x", e.startDir.x);
    v("startDir.y", e.startDir.y);
    v("startDir.z", e.startDir.z);
    v("startSpeed", e.startSpeed);
    v("flipRotation", e.flipRotation);
    v("flipX", e.flipX);
    v("flipY", e.flipY);
    v("shapePosition.x", e.shapePosition.x);
    v("shapePosition.y", e.shapePosition.y);
    v("shapePosition.z", e.shapePosition.z);
    v("shapeScale.x", e.shapeScale.x);
    v("shapeScale.y", e.shapeScale.y);
    v("shapeScale.z", e.shapeScale.z);
    v("randomSpawnPoint", e.randomSpawnPoint);
    v("scaleOverTime", e.scaleOverTime);
    v("scaleOverTimeStartingScale", e.scaleOverTimeStartingScale);
    v("scaleOverTimeEndingScale", e.scaleOverTimeEndingScale);
    v("scaleLerp", e.scaleLerp);
    v("scaleLerpSpeed", e.scaleLerpSpeed);
    v("scaleMin", e.scaleMin);
    v("scaleMax", e.scaleMax);
    v("velOverTime", e.velOverTime);
    v("velocityLinear.x", e.velocityLinear.x);
    v("velocityLinear.y", e.velocityLinear.y);
    v("velocityLinear.z", e.velocityLinear.z);
    v("gravityModifier", e.gravityModifier);
    v("rotationOverTime", e.rotationOverTime);
    v("rotationOverTimeAngle", e.rotationOverTimeAngle);
    v("particletoSpawn", e.particletoSpawn);
    v("duration", e.duration);
    v("startDelay", e.startDelay);
    v("looping", e.looping);
    v("coolingDown", e.coolingDown);
    v("emission", e.emission);
    v("emissionOverTime", e.emissionOverTime);
    v("emitterVelocity", e.emitterVelocity);
    v("randomVel", e.randomVel);
    v("minVel", e.minVel);
    v("maxVel", e.maxVel);
    v("shapeRandom", e.shapeRandom);
    v("minAng", e.minAng);
    v("maxAng", e.maxAng);
    v("sway", e.sway);
    v("swaySpeed", e.swaySpeed);
    v("swayDist", e.swayDist);
    v("swayEase", e.swayEase);
    v("AABBminx", e.aabbMin.x);
    v("AABBminy", e.aabbMin.y);
    v("AABBmaxx", e.aabbMax.x);
    v("AABBmaxy", e.aabbMax.y);
    v("frames", e.frames);
    v("animSpeed", e.animSpeed);
    v("animLoop", e.animLoop);
    v("AABBisVisible", e.aabbIsVisible);
    v("isEnabled", e.isEnabled);
}

void readSetting(const Json::Value& o, const char* key, bool& out, const std::string& where) {
    json::readBool(o, key, out, where);
}
void readSetting(const Json::Value& o, const char* key, int& out, const std::string& where) {
    json::readInt(o, key, out, where);
}
void readSetting(const Json::Value& o, const char* key, unsigned& out, const std::string& where) {
    json::readUInt(o, key, out, where);
}
void readSetting(const Json::Value& o, const char* key, float& out, const std::string& where) {
    json::readFloat(o, key, out, where);
}
void readSetting(const Json::Value& o, const char* key, std::string& out, const std::string& where) {
    json::readString(o, key, out, where);
}

// Numbers as reals, the depth as unsigned, the counts as ints, the flags as booleans.
Json::Value toJson(bool v) {
    return Json::Value(v);
}
Json::Value toJson(int v) {
    return Json::Value(v);
}
Json::Value toJson(unsigned v) {
    return Json::Value(v);
}
Json::Value toJson(float v) {
    return Json::Value(static_cast<double>(v));
}
Json::Value toJson(const std::string& v) {
    return Json::Value(v);
}

ParticleEmitter* build(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    ParticleEmitter* emitter = allocateComponent<ParticleEmitter>(&entity);
    if (emitter) emitter->deserialize(object, ctx.whereFor(MEMBER));
    return emitter;
}

} // namespace

ParticleEmitter::ParticleEmitter(Entity* owner) : Component(owner) {}

ParticleEmitter::~ParticleEmitter() {}

void ParticleEmitter::setGameObject(Entity* entity) {
    owner = entity;
}

void ParticleEmitter::initialize() {}
void ParticleEmitter::clearParticles() {}
void ParticleEmitter::update(int* steps) {
    (void)steps;
}
void ParticleEmitter::rebuildPool() {}
void ParticleEmitter::emit(int* steps) {
    (void)steps;
}
void ParticleEmitter::initializeAndEnable() {}
void ParticleEmitter::initializeAndDisable() {}
void ParticleEmitter::emissionUpdate(int mode) {
    (void)mode;
}
void ParticleEmitter::spawnStar(const Vec3& position) {
    (void)position;
}
void ParticleEmitter::setTransparency(float alpha) {
    transparency = alpha;
    (void)run;
}
void ParticleEmitter::setColor(float r, float g, float b) {
    colorR = r;
    colorG = g;
    colorB = b;
}
void ParticleEmitter::sanitize(const std::string& where) {
    (void)where;
}
float ParticleEmitter::random(float a, float b) {
    return a + (b - a) * 0.0f;
}
void ParticleEmitter::releaseParticles() {}
void ParticleEmitter::spawnOne(const Vec3& point) {
    (void)point;
}
void ParticleEmitter::applyQuadColour() {}

Component* ParticleEmitter::clone() const {
    return memory::create<ParticleEmitter>(*this);
}

void ParticleEmitter::serialize(Json::Value& entityObject) const {
    if (!json::canHoldMember(entityObject, MEMBER)) return;
    Json::Value object(Json::objectValue);
    forEachSetting(*this, [&object](const char* key, const auto& field) { object[key] = toJson(field); });
    entityObject[MEMBER] = object;
}

void ParticleEmitter::deserialize(const Json::Value& object, const std::string& where) {
    const std::string at = where.empty() ? std::string(MEMBER) : where;
    if (object.isNull()) return;
    if (!object.isObject()) {
        std::cerr << at << ": not an object; the emitter keeps its settings" << std::endl;
        return;
    }
    forEachSetting(*this, [&](const char* key, auto& field) { readSetting(object, key, field, at); });
}

void ParticleEmitter::readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    entity.addComponent(build(entity, object, ctx));
}

Component* ParticleEmitter::readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    ParticleEmitter* emitter = build(entity, object, ctx);
    if (emitter) emitter->isEnabled = false;
    return emitter;
}

void ParticleEmitter::readPrefab(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    // An entry without the object overrides nothing: reading it would zero every setting.
    if (object.isNull()) return;
    if (ParticleEmitter* emitter = entity.getComponent<ParticleEmitter>())
        emitter->deserialize(object, ctx.whereFor(MEMBER));
}

} // namespace tork

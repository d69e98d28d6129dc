#include "simulation/ParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include <json/json.h>

#include "core/MemoryManager.h"
#include "core/Random.h"
#include "core/Vector2D.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/JsonFile.h"
#include "entity/Transform.h"
#include "game/CurrentScene.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "graphics/ShaderRegistry.h"
#include "graphics/TextureStore.h"
#include "simulation/Particle.h"
#include "simulation/ParticleSystem.h"

namespace tork {

namespace {

const char* const MEMBER = "ParticleEmitterComponent";

// One fixed step, as every gameplay timer counts.
constexpr float STEP = 1.0f / 60.0f;
// An hour: a longer life from a file is a typo, and a float lifetime that large no longer
// shrinks by a step.
constexpr float MAX_LIFETIME = 3600.0f;

// What the warm-ups of the running WarmupScope have left; null outside one.
long long* warmupBudget = nullptr;

std::string ownerName(const Entity* owner) {
    return owner ? "\"" + owner->name + "\"" : std::string("no entity");
}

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

// The float settings of a new emitter by key: what a value that is not a number falls back to.
struct Defaults {
    std::unordered_map<std::string, float> floats;
};

} // namespace

namespace {

const Defaults& defaultSettings() {
    static const Defaults table = [] {
        Defaults d;
        ParticleEmitter fresh(nullptr);
        forEachSetting(fresh, [&d](const char* key, const auto& field) {
            if constexpr (std::is_same_v<std::decay_t<decltype(field)>, float>) d.floats[key] = field;
        });
        return d;
    }();
    return table;
}

} // namespace

ParticleEmitter::ParticleEmitter(Entity* owner)
    : Component(owner), quad(0, ShaderRegistry::getInstance().getShaderId("UIShader"), 1.0f, 1.0f),
      rng(std::random_device{}()) {
    quad.layer = 2;
    addAnimation(animations, static_cast<animation::AnimState>(animState), 1, 1.0f, true);
}

ParticleEmitter::~ParticleEmitter() {
    releaseParticles();
    // The system keeps plain pointers; none may name this emitter once it is gone.
    if (particlesystem::ParticleSystem* system = particlesystem::ParticleSystem::get())
        system->forgetEmitter(this);
}

void ParticleEmitter::setGameObject(Entity* entity) {
    owner = entity;
    initialize();
    if (particlesystem::ParticleSystem* system = particlesystem::ParticleSystem::get())
        system->addEmitter(this);
}

void ParticleEmitter::initialize() {
    sanitize();
    run.textureId = tork::getTextureId(textureName);
    quad.textureId = run.textureId;
    // Blueprints only keep settings: their copies get the pools.
    if (owner && !owner->isBlueprint) {
        addAnimation(animations, static_cast<animation::AnimState>(animState), frames, animSpeed, animLoop);
        rebuildPool();
        run.elapsed = STEP;
        coolingDown = false;
        run.delayTimer = 0.0f;
        run.emissionTimer = 0.0f;
        if (randomVel) rng.seed(static_cast<unsigned>(static_cast<int>(rand15() / 32767.0 * 1000.0)));
        if (scaleOverTime) {
            // Particles that never die keep their starting scale instead of dividing by zero.
            const float rate = startLifeTime != 0.0f
                                   ? (scaleOverTimeEndingScale - scaleOverTimeStartingScale) / startLifeTime
                                   : 0.0f;
            run.scaleRate = Vec3(rate, rate, rate);
        } else if (scaleLerp) {
            run.scaleRate = Vec3(scaleMin, scaleMin, scaleMin);
        }
    }
    // A whole number of steps; a negative warm-up runs one. The warm-up is capped by sanitize,
    // so this ends, and by the budget, so that a level of large pools with long warm-ups cannot
    // stall its load: a step costs at most one update of every particle in the pool.
    long long ownBudget = WARMUP_BUDGET;
    long long& left = warmupBudget ? *warmupBudget : ownBudget;
    const long long perStep = std::max<long long>(1, static_cast<long long>(run.particles.size()));
    int stepsRun = 0;
    run.warmupTimer = warmupTime;
    while (run.warmupTimer != 0.0f) {
        if (left < perStep) {
            // Once an entity name: the copies of one blueprint in a pool, or an effect spawned
            // again and again, would each say the same.
            static std::unordered_set<std::string> reported;
            if (reported.size() < 1000 && reported.insert(ownerName(owner)).second)
                std::cerr << "Particle emitter of " << ownerName(owner) << ": warm-up cut to "
                          << static_cast<float>(stepsRun) * STEP << " s of " << warmupTime
                          << " s: " << perStep << " particles a step would pass the warm-up budget of "
                          << WARMUP_BUDGET << " particle steps" << std::endl;
            run.warmupTimer = 0.0f;
            break;
        }
        left -= perStep;
        ++stepsRun;
        int one = 1;
        update(&one);
        run.warmupTimer -= STEP;
        if (run.warmupTimer <= 0.0f) run.warmupTimer = 0.0f;
    }
}

ParticleEmitter::WarmupScope::WarmupScope() : outermost(warmupBudget == nullptr) {
    if (outermost) warmupBudget = &budget;
}

ParticleEmitter::WarmupScope::~WarmupScope() {
    if (outermost) warmupBudget = nullptr;
}

void ParticleEmitter::releaseParticles() {
    Graphics* graphics = Graphics::get();
    for (Particle* particle : run.particles) {
        if (!particle) continue;
        if (graphics && particle->id != Entity::NO_ID) {
            graphics->removeAnimator(particle->id);
            graphics->removeEntity(particle->id);
        }
        memory::destroy(particle);
    }
    run.particles.clear();
}

void ParticleEmitter::clearParticles() {
    releaseParticles();
    // Nothing is alive without a pool; a count left behind would point past its end.
    run.activeCount = 0;
}

void ParticleEmitter::rebuildPool() {
    releaseParticles();
    const int count = std::clamp(maxParticles, 0, MAX_POOL);
    run.particles.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Particle* particle = memory::create<Particle>(this);
        if (!particle) {
            std::cerr << "Particle emitter of " << ownerName(owner) << ": room for " << i << " of " << count
                      << " particles only" << std::endl;
            break;
        }
        run.particles.push_back(particle);
    }
    run.activeCount = 0;
}

void ParticleEmitter::update(int* steps) {
    if (!isEnabled) return;
    const int n = steps ? *steps : 0;
    // Step by step, as single-step frames add it, so a busy frame ends the run at the same step.
    for (int step = 0; step < n; ++step)
        run.elapsed += STEP;
    if (!looping && run.elapsed >= duration) {
        coolingDown = true;
        if (run.activeCount == 0) isEnabled = false;
    }
    if (!isEnabled || n <= 0) return;

    bool delayed = true;
    for (int i = 0; i < n && delayed; ++i) {
        run.delayTimer += STEP;
        if (run.delayTimer >= startDelay) delayed = false;
    }
    if (delayed) return;

    if (coolingDown) {
        // The finished effect takes its entity with it. An entity outside the running level
        // (pooled or parked) cannot be destroyed: its particles then live out their lives and the
        // emitter switches itself off once they are gone.
        if (owner && owner->active) {
            if (factory::EntityFactory* factory = factory::EntityFactory::get()) {
                factory->destroy(owner);
                return;
            }
        }
    } else {
        emit(steps);
    }

    if (currentSceneState() != SceneState::PLAY && placedBounds(aabbMin, aabbMax)) {
        if (isEnabled && aabbIsVisible)
            if (Graphics* graphics = Graphics::get())
                graphics->addDebugRect(Vec2(aabbMin.x, aabbMin.y), Vec2(aabbMax.x, aabbMax.y));
    }

    if (run.particles.empty() || run.activeCount <= 0) return;
    // The live particles are the first activeCount; a dead one swaps with the last live one,
    // which is then examined at the same index.
    for (int i = 0; i < run.activeCount;) {
        Particle* particle = run.particles[static_cast<std::size_t>(i)];
        if (particle->updateLifetime(n)) {
            std::swap(run.particles[static_cast<std::size_t>(i)],
                      run.particles[static_cast<std::size_t>(run.activeCount - 1)]);
            --run.activeCount;
            continue;
        }
        particle->updateOverLife(n);
        ++i;
    }
}

void ParticleEmitter::emit(int* steps) {
    if (!owner || !owner->active || !emission) return;
    const Transform* ownerTransform = owner->getComponent<Transform>();
    if (!ownerTransform) return;
    const int n = steps ? *steps : 0;
    // Never past the pool, whatever maxParticles says now.
    const int cap = std::min(maxParticles, static_cast<int>(run.particles.size()));
    for (int step = 0; step < n; ++step) {
        run.emissionTimer -= STEP;
        while (run.emissionTimer < 0.0f) {
            if (particletoSpawn == 0) particletoSpawn = maxParticles;
            if (run.activeCount >= cap) {
                run.emissionTimer = 0.0f;
                break;
            }
            const Vec3 origin = ownerTransform->getPosition();
            int spawned = 0;
            float ox = 0.0f;
            float oy = 0.0f;
            while (spawned < particletoSpawn && run.activeCount < cap) {
                if (randomSpawnPoint || spawned == 0) {
                    ox = random(-shapeScale.x / 2.0f, shapeScale.x / 2.0f);
                    oy = random(-shapeScale.y / 2.0f, shapeScale.y / 2.0f);
                }
                spawnOne(Vec3(origin.x + ox + shapePosition.x, origin.y + oy + shapePosition.y, 0.0f));
                ++spawned;
            }
            run.emissionTimer += emissionOverTime > 0.0001f ? emissionOverTime : 10000.0f;
            if (particletoSpawn < 1 && spawned == 0) run.emissionTimer = 0.0f;
        }
    }
}

void ParticleEmitter::spawnOne(const Vec3& point) {
    Particle* particle = run.particles[static_cast<std::size_t>(run.activeCount)];
    particle->spawn(point);
    // A particle has no children, so switching its own Renderer is the whole of setActive.
    if (renderParticles)
        if (Renderer* renderer = particle->getRenderer()) renderer->active = true;
    ++run.activeCount;
}

void ParticleEmitter::initializeAndEnable() {
    isEnabled = true;
    initialize();
}

void ParticleEmitter::initializeAndDisable() {
    isEnabled = false;
    initialize();
}

void ParticleEmitter::emissionUpdate(int mode) {
    emissionOverTime = mode == 2 ? 0.5f : mode == 3 ? 0.25f : 1.0f;
    initializeAndEnable();
}

void ParticleEmitter::spawnStar(const Vec3& position) {
    if (particlesystem::ParticleSystem* system = particlesystem::ParticleSystem::get())
        system->spawnParticleAt(position, "STAR_BURST", 0, false);
}

void ParticleEmitter::setTransparency(float alpha) {
    transparency = alpha;
    applyQuadColour();
}

void ParticleEmitter::setColor(float r, float g, float b) {
    colorR = r;
    colorG = g;
    colorB = b;
    applyQuadColour();
}

void ParticleEmitter::applyQuadColour() {
    quad.alpha = transparency;
    quad.r = colorR;
    quad.g = colorG;
    quad.b = colorB;
    for (QuadVertex& v : quad.vertices) {
        v.alpha = transparency;
        v.r = colorR;
        v.g = colorG;
        v.b = colorB;
    }
    quad.width = textureWidth;
    quad.height = textureHeight;
    quad.layer = static_cast<int>(textureDepth);
}

float ParticleEmitter::random(float a, float b) {
    const float r = std::generate_canonical<float, std::numeric_limits<float>::digits>(rng);
    return r * (b - a) + a;
}

void ParticleEmitter::sanitize(const std::string& where) {
    const Defaults& fallback = defaultSettings();
    auto report = [&](const char* key, const std::string& was, const std::string& now) {
        if (!where.empty())
            std::cerr << where << ": '" << key << "' " << was << " is out of range; using " << now
                      << std::endl;
    };
    forEachSetting(*this, [&](const char* key, auto& field) {
        using T = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<T, float>) {
            if (!std::isfinite(field)) {
                const float value = fallback.floats.at(key);
                report(key, "(not a finite number)", std::to_string(value));
                field = value;
            }
        }
    });
    auto clampInt = [&](const char* key, int& field, int lo, int hi) {
        if (field < lo || field > hi) {
            const int value = std::clamp(field, lo, hi);
            report(key, std::to_string(field), std::to_string(value));
            field = value;
        }
    };
    clampInt("maxParticles", maxParticles, 0, MAX_POOL);
    clampInt("particletoSpawn", particletoSpawn, std::numeric_limits<int>::min(), MAX_POOL);
    clampInt("frames", frames, 0, MAX_ANIMATION_FRAMES);
    auto clampFloat = [&](const char* key, float& field, float hi) {
        if (field > hi) {
            report(key, std::to_string(field), std::to_string(hi));
            field = hi;
        }
    };
    clampFloat("warmupTime", warmupTime, MAX_WARMUP);
    clampFloat("startLifeTime", startLifeTime, MAX_LIFETIME);
}

Component* ParticleEmitter::clone() const {
    return memory::create<ParticleEmitter>(*this);
}

bool ParticleEmitter::placedBounds(Vec3& min, Vec3& max) const {
    // A blueprint stands nowhere: it keeps the bounds its file gave.
    const Transform* ownerTransform = owner && !owner->isBlueprint ? owner->getComponent<Transform>() : nullptr;
    if (!ownerTransform) return false;
    const Vec3 p = ownerTransform->getPosition();
    const float cx = p.x + shapePosition.x;
    const float cy = p.y + shapePosition.y;
    // The corners as the editor's box keeps them: left-top, right-bottom.
    min = Vec3(cx - shapeScale.x / 2.0f, cy + shapeScale.y / 2.0f, 0.0f);
    max = Vec3(cx + shapeScale.x / 2.0f, cy - shapeScale.y / 2.0f, 0.0f);
    return true;
}

void ParticleEmitter::serialize(Json::Value& entityObject) const {
    if (!json::canHoldMember(entityObject, MEMBER)) return;
    Json::Value object(Json::objectValue);
    forEachSetting(*this, [&object](const char* key, const auto& field) { object[key] = toJson(field); });
    // The bounds follow the spawn rectangle, as the editor redraws them every frame: written from
    // where the entity stands, a save does not depend on whether the emitter has run since the
    // level was read.
    Vec3 min, max;
    if (placedBounds(min, max)) {
        object["AABBminx"] = toJson(min.x);
        object["AABBminy"] = toJson(min.y);
        object["AABBmaxx"] = toJson(max.x);
        object["AABBmaxy"] = toJson(max.y);
    }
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
    sanitize(at);
    applyQuadColour();
}

void ParticleEmitter::readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    ParticleEmitter* emitter = build(entity, object, ctx);
    if (!emitter) return;
    emitter->initialize();
    if (particlesystem::ParticleSystem* system = particlesystem::ParticleSystem::get())
        system->addEmitter(emitter);
    // A second emitter on the entity is destroyed here, and its destructor unregisters it.
    entity.addComponent(emitter);
}

Component* ParticleEmitter::readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    ParticleEmitter* emitter = build(entity, object, ctx);
    if (!emitter) return nullptr;
    emitter->initialize();
    emitter->isEnabled = false;
    return emitter;
}

void ParticleEmitter::readPrefab(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    // An entry without the object overrides nothing: reading it would zero every setting.
    if (object.isNull()) return;
    if (ParticleEmitter* emitter = entity.getComponent<ParticleEmitter>())
        emitter->deserialize(object, ctx.whereFor(MEMBER));
}

} // namespace tork

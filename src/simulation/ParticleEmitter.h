// The particle emitter component: the settings of one visual effect (spawn area, burst timing,
// motion, scale and rotation over life, appearance of the particles), as read from and written
// to the "ParticleEmitterComponent" object. Depends on the entity layer and the math types.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "core/Vector3D.h"
#include "entity/Component.h"
#include "entity/ReadContext.h"
#include "graphics/Animation.h"
#include "graphics/QuadMesh.h"

namespace tork {

class Particle;

class ParticleEmitter : public Component {
public:
    // Largest pool an emitter builds: files asking for more get this many.
    static constexpr int MAX_POOL = 10000;
    // Longest warm-up in seconds; a longer one from a file would stall the level load.
    static constexpr float MAX_WARMUP = 30.0f;
    // Warm-up work counted in particle steps (fixed steps times the pool size: what a warm-up
    // can cost at most). A level load, with every emitter it starts, may ask this much; so may
    // the filling of one pool, and one emitter started on its own. A particle step costs some
    // tens of nanoseconds, so this is well under a second, while the sample's warm-ups ask
    // nothing at all and a warm-up of 2 s over 32 particles asks 3,840.
    static constexpr long long WARMUP_BUDGET = 4000000;

    // While one lives, the warm-ups of the emitters started share one WARMUP_BUDGET; nested ones
    // use the outermost's. An emitter whose warm-up would pass what is left runs the steps it can
    // and says so in one line.
    class WarmupScope {
    public:
        WarmupScope();
        ~WarmupScope();
        WarmupScope(const WarmupScope&) = delete;
        WarmupScope& operator=(const WarmupScope&) = delete;

    private:
        long long budget = WARMUP_BUDGET;
        bool outermost = false;
    };

    explicit ParticleEmitter(Entity* owner);
    // Settings, appearance, generator state and animations; a fresh run with an empty pool.
    ParticleEmitter(const ParticleEmitter& other) = default;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;
    // Frees the pool and makes the particle system forget this emitter.
    ~ParticleEmitter() override;

    // Every setting and the generator's state, in a new block, naming the same owner; the
    // copy's pool is empty until initialize.
    Component* clone() const override;
    void drawInspector() override; // src/editor/ParticleEmitterPanel.cpp
    // Stores the owner, initialises and registers with the particle system.
    void setGameObject(Entity* entity) override;
    // Writes the whole "ParticleEmitterComponent" object, every key, for plain entities and
    // prefab instances alike.
    void serialize(Json::Value& entityObject) const override;

    // Reads every key the object has over the current settings; a key the object lacks keeps
    // its value. A null object changes nothing; any other non-object is reported in one line
    // and changes nothing. where names the file for messages.
    void deserialize(const Json::Value& object, const std::string& where = "");

    // Resolves the texture and, off blueprints, rebuilds the pool and restarts the run; then the
    // warm-up.
    virtual void initialize();
    // Frees every particle and empties the pool.
    virtual void clearParticles();
    // Advances the emitter by *steps fixed steps.
    virtual void update(int* steps);
    // Frees the pool and builds maxParticles new particles, none alive.
    void rebuildPool();
    // The bursts due over *steps fixed steps.
    void emit(int* steps);

    // The Lua methods.
    void initializeAndEnable();
    void initializeAndDisable();
    // 2: a burst every 0.5 s, 3: every 0.25 s, anything else: every second; then a restart.
    void emissionUpdate(int mode);
    // The "STAR_BURST" effect at position.
    void spawnStar(const Vec3& position);
    // The particles' alpha from their next step on.
    void setTransparency(float alpha);
    void setColor(float r, float g, float b);

    // Brings every count, rate and time into a range the simulation can run: a value that is
    // not a finite number takes its default, counts are capped. where names the file for the
    // one line each change prints; an empty where prints nothing.
    void sanitize(const std::string& where = "");

    const std::vector<Particle*>& getParticles() const { return run.particles; }
    int getActiveCount() const { return run.activeCount; }
    unsigned getTextureId() const { return run.textureId; }
    const QuadMesh& getQuad() const { return quad; }
    const AnimationMap& getAnimations() const { return animations; }
    const Vec3& getScaleRate() const { return run.scaleRate; }
    float getElapsed() const { return run.elapsed; }
    float getEmissionTimer() const { return run.emissionTimer; }
    // A uniform draw in [a, b) from the emitter's own generator.
    float random(float a, float b);

    // "ParticleEmitterComponent": the defaults, then the object.
    static void readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    // As in full mode, but disabled whatever the file says: copies of a blueprint start off.
    static Component* readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    // The entry's object over the clone's emitter. Nothing happens when the entry has no
    // object (object is null) or the clone has no emitter.
    static void readPrefab(Entity& entity, const Json::Value& object, const ReadContext& ctx);

    // Appearance copied into every live particle.
    bool renderParticles = true; // switch a particle's Renderer on when it spawns
    std::string textureName;
    unsigned textureDepth = 2; // drawing layer of the particles
    float textureWidth = 1.0f;
    float textureHeight = 1.0f;
    float transparency = 1.0f;
    float colorR = 1.0f;
    float colorG = 1.0f;
    float colorB = 1.0f;

    int maxParticles = 100;     // pool size and cap on live particles
    float warmupTime = 0.0f;    // seconds simulated when the emitter starts
    float startLifeTime = 2.0f; // seconds; 0: particles never die
    float startRotation = 0.0f;
    Vec3 startScale{1.0f, 1.0f, 1.0f};
    Vec3 startDir{0.0f, 1.0f, 0.0f};
    float startSpeed = 5.0f;
    bool flipRotation = false;
    bool flipX = false; // set by the spawner to mirror an effect
    bool flipY = false;
    Vec3 shapePosition;                // centre of the spawn rectangle, relative to the entity
    Vec3 shapeScale{1.0f, 1.0f, 1.0f}; // spawn rectangle width (x) and height (y)
    bool randomSpawnPoint = true;      // false: one random point per burst
    bool scaleOverTime = true;
    float scaleOverTimeStartingScale = 1.0f;
    float scaleOverTimeEndingScale = 1.0f;
    bool scaleLerp = false; // ping-pong, used only without scaleOverTime
    float scaleLerpSpeed = 1.0f;
    float scaleMin = 0.0f; // factors of startScale.x
    float scaleMax = 1.0f;
    bool velOverTime = true; // kept and saved; no motion rule reads it
    Vec3 velocityLinear;
    float gravityModifier = 1.0f; // factor on 9.8
    bool rotationOverTime = false;
    float rotationOverTimeAngle = 30.0f; // per second of life
    int particletoSpawn = 0;             // per burst; 0: maxParticles
    float duration = 5.0f;               // seconds of a non-looping run
    float startDelay = 0.0f;
    bool looping = true;
    bool coolingDown = false; // a non-looping run has reached its end
    bool emission = true;
    float emissionOverTime = 20.0f; // seconds between bursts
    int emitterVelocity = 0;        // non-zero selects the quadratic motion rule
    bool randomVel = true;
    float minVel = -1.0f;
    float maxVel = 1.0f;
    bool shapeRandom = false; // turn the direction by a random angle at each spawn
    float minAng = -180.0f;   // degrees
    float maxAng = 180.0f;
    bool sway = false;
    float swaySpeed = 1.0f; // radians per second of life
    float swayDist = 50.0f;
    float swayEase = 1.0f;
    // Editor bounds of the spawn rectangle: its two corners.
    Vec3 aabbMin;
    Vec3 aabbMax;
    int frames = 1;         // particle animation
    float animSpeed = 1.0f; // seconds per frame
    bool animLoop = true;
    bool aabbIsVisible = true;
    bool isEnabled = true;

private:
    friend class ParticleEmitterPanel; // the inspector panel shows the run and the appearance

    void releaseParticles();
    void spawnOne(const Vec3& point);
    // The editor bounds around the spawn rectangle where the owner stands now; false for a
    // blueprint and without an owner Transform.
    bool placedBounds(Vec3& min, Vec3& max) const;
    void applyQuadColour();

    // What one run of the emitter holds. A copied emitter starts with a fresh one: particles
    // belong to exactly one emitter.
    struct RunState {
        RunState() = default;
        RunState(const RunState&) {}
        RunState& operator=(const RunState&) = delete;

        std::vector<Particle*> particles; // owned; the live ones come first
        int activeCount = 0;
        unsigned textureId = 0;
        float warmupTimer = 0.0f;
        Vec3 scaleRate{0.0f, 0.0f, 0.0f};
        float elapsed = 0.0f;
        float delayTimer = 0.0f;
        float emissionTimer = 0.0f;
    };

    QuadMesh quad; // carries the particles' appearance; never drawn itself
    std::mt19937 rng;
    AnimationMap animations;
    int animState = 0;
    RunState run;
};

} // namespace tork

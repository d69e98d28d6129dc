// The collision engine system: every collider entity in a dynamic or static list and in a
// named layer; once per due step in PLAY, falling dynamic colliders against static ones (with
// the one-way rule of platforms that are not solid), contact manifolds by separating axes,
// landings, hand-over to the physics system and its post-step; and the queries the creatures,
// the cursor tools, the input system and the scripts ask. The Lua global "Collision".
// Depends on the entity layer, the Body, Collider, Lure, AI and Renderer components, and the
// physics and particle systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ISystem.h"
#include "core/LimitedErrorStream.h"
#include "core/Vector3D.h"
#include "game/CurrentScene.h"
#include "simulation/AABB.h"
#include "simulation/BoxShape.h"
#include "simulation/EntityParts.h"
#include "simulation/Manifold.h"
#include "simulation/PhysicsSystem.h"
#include "simulation/StaticGrid.h"

namespace tork {

class Body;
class Collider;
class Entity;
class Transform;

// The members of one named layer, in registration order; not owning.
struct CollisionLayer {
    std::vector<Entity*> entities;
};

namespace collision {

class CollisionSystem : public system::ISystem {
public:
    using LayerMap = std::unordered_map<std::string, CollisionLayer>;
    // Spawns a particle effect by its prefab name at a point, not mirrored.
    using EffectSpawner = std::function<void(const std::string& prefab, const Vec3& at)>;
    // The part of the world the player sees; false when that is not known.
    using ViewBounds = StaticGrid::Bounds;
    using ViewSource = std::function<bool(ViewBounds& view)>;

    // A platform that is not solid stops only what is at least this far above its position.
    static constexpr float ONE_WAY_CLEARANCE = 25.0f;
    // How far the ground must reach beyond the front edge of a creature for hasGroundAhead.
    static constexpr float GROUND_AHEAD_MARGIN = 60.0f;
    static constexpr int PENDING_SIZE = physics::PhysicsSystem::MAX_BATCH;
    // A dynamic body this far below the lowest static collider (a screen's height) has fallen
    // out of the level: it is put back where it last stood when that collider is still there,
    // or else set on the static collider nearest below or beside it, so that nothing falls
    // without end or stays out of sight. With nothing to stand on, it is held at rest there
    // until static colliders are switched on or off, come or go, and it is tried again.
    static constexpr float FALL_DEPTH = 1080.0f;
    // Falls out of the level, without standing anywhere in between, after which a body is held
    // at rest below the level instead of being set somewhere once more.
    static constexpr int MAX_CATCHES = 3;

    // Becomes the process-wide collision system (the Lua global "Collision").
    CollisionSystem();
    CollisionSystem(const CollisionSystem&) = delete;
    CollisionSystem& operator=(const CollisionSystem&) = delete;
    ~CollisionSystem() override;

    // The collision system constructed last and not yet destroyed; null when there is none.
    static CollisionSystem* get();

    // In PLAY only: the collision pass of every due step, each ended by the physics post-step.
    void update(float dt, int* steps) override;
    std::string getName() const override { return "Coliision"; }

    // Joins the dynamic or static list and the layer of that name (created when new). An
    // entity that lacks what its list needs (a Transform and a Collider; a Body for a dynamic
    // one; a static Body for a static one) is refused with one line naming it.
    void addEntity(bool isDynamic, Entity* entity, const std::string& layer);
    // The first entity of the chosen list with this id leaves it, then the first member with
    // this id leaves every layer.
    void removeEntity(bool isDynamic, unsigned id);
    // Both lists emptied and every layer deleted.
    void clearEntities();

    // The last member of the layer, in layer order, whose active collider's box overlaps box;
    // every overlapping member is appended to list when one is given. Null when none.
    Entity* intersectLayer(const BoxShape& box, const std::string& layer,
                           std::vector<Entity*>* list = nullptr);
    Entity* isIntersectingCollisionLayer(const Collider* collider, const std::string& layer);
    // The first member of the layer whose collider box contains the point; null when none.
    Entity* getEntityAtPoint(const Vec3& point, const std::string& layer);
    // Edges included; false for an inactive collider or entity.
    bool containsPoint(const Vec3& point, const Collider* collider) const;
    // Whether the ground reaches strictly more than 60 beyond the front edge of a creature
    // of this width standing at x. False without ground.
    bool hasGroundAhead(float x, float width, Entity* ground, bool facingLeft) const;
    // Whether a creature of this width at x stands strictly inside the ground's span.
    bool isWithinGround(float x, float width, Entity* ground) const;
    // Raises an entity whose box sinks into the top of a platform that is not solid, with its
    // x within the platform's span and its centre above the platform's bottom, until it rests
    // on that top: the one-way rule only stops what comes from above, so a thing let go inside
    // such a platform would fall through it. One only touching the underside stays.
    // Platforms stacked on each other are climbed one after the other.
    void liftOntoPlatforms(Entity& entity);
    // Marks a dynamic body as put where it is by something other than its own motion: before
    // its next collision test it is lifted onto a platform it sank into. Nothing for an entity
    // without a dynamic Body.
    static void markPlaced(Entity& entity);

    // The contact of two colliders' boxes by separating axes; true with at least one contact.
    bool computeManifold(const Collider& a, const Collider& b, Manifold& manifold) const;

    // The separating-axis pieces, on boxes.
    // The greatest separation of b from a's faces, and that face; stops once it is >= 0.
    static float leastPenetrationAxis(const BoxShape& a, const BoxShape& b, int& face);
    // Keeps the points of face behind the plane dot(p, n) = c (negated first when negate is
    // set), plus the crossing point; returns how many the face holds afterwards.
    static int clipToPlane(bool negate, Vec3 n, float c, Vec3 face[2]);
    // Touching counts; a box of zero size is a point.
    static bool boxesOverlap(const BoxShape& a, const BoxShape& b);
    static bool pointInBox(const Vec3& point, const Collider& collider);

    const std::vector<Entity*>& getDynamicEntities() const { return dynamicEntities; }
    const std::vector<Entity*>& getStaticEntities() const { return staticEntities; }
    std::uint32_t getDynamicCount() const { return dynamicCount; }
    std::uint32_t getStaticCount() const { return staticCount; }
    const LayerMap& getLayers() const { return layers; }
    // The layer of that name, created empty when new; as every query does.
    CollisionLayer& getLayer(const std::string& name);

    // Where the update reads the scene state; the default asks the current scene. An empty
    // function restores the default.
    void setSceneStateSource(SceneStateSource::Function source) { sceneState.set(std::move(source)); }
    bool isPlaying() const { return sceneState.isPlaying(); }
    // Where landing effects go; the default is the particle system. An empty function restores
    // the default.
    void setEffectSpawner(EffectSpawner spawner);
    // Where the catch looks for what the player sees, so as to set a fallen body down in sight;
    // without one (the default) nearness alone decides.
    void setViewSource(ViewSource source) { viewSource = std::move(source); }
    // With the broad phase (the default) a dynamic collider is tested only against the static
    // colliders whose bounds its box touches; the contacts, and their order, are those of
    // testing every pair. Without it every pair is tested.
    void setBroadPhase(bool enabled) { broadPhase = enabled; }
    bool usesBroadPhase() const { return broadPhase; }

private:
    enum class PairResult { NoContact, Contact, Done };
    // One dynamic entity against every static one that it may touch.
    void collideDynamic(EntityParts& entity);
    // One falling dynamic collider against one static: the one-way rule, the contact, the
    // landing and the resolution. Done when the landing took the dynamic entity out.
    // With mayDefer the resolution may wait in the pending batch: only for a dynamic entity's
    // last pair of the step, against a body that does not move.
    PairResult collidePair(EntityParts& d, Collider& cd, Body& bd, Transform& td, Entity& s, Collider& cs,
                           Transform& ts, Body* bs, bool refresh, bool mayDefer);
    // A body that was over a platform that is not solid, and far enough above it, when the step
    // began, and would end the step too low to be held, is set onto the platform's top at its x,
    // filling the manifold: its collider box lags its Transform by up to a step (by all of a
    // frame's due steps in the frame's first pass), so a fast fall could otherwise pass the line
    // and the top between two tests. False, with nothing moved, when that does not apply.
    bool setOnTop(Collider& cd, const Body& bd, Transform& td, const Collider& cs, const Transform& ts,
                  Manifold& m) const;
    // Resolves the waiting manifolds; before the post-step and whenever the batch is full.
    void resolvePending();
    // Every static collider refreshed once for the step, with its bounds in the grid.
    void prepareStatics();
    // Lifts every body placed since the last step onto the platform it sank into.
    void settlePlacedBodies();
    // Brings back every dynamic body that fell FALL_DEPTH below the lowest static collider.
    void catchFallenBodies();
    // Whether the static colliders switched on (active, with an active collider) differ from
    // what was noted last, noting them.
    bool noteSwitchedOnStatics();
    // The noting's start: true when the static list itself changed since.
    bool beginNotingSwitchedOn();
    // Sets every held body that now has somewhere to stand down there, in one line each.
    void retryHeldBodies();
    // Where a fallen body goes and what is said about it (without the words on how it fell when
    // it is a held body tried again); false when it is to be held at rest.
    bool placeToStand(EntityParts& parts, Vec3& to, std::string& what, bool retry);
    // Moves the body (and what it carries) there, at rest.
    void setDown(EntityParts& parts, const Vec3& to);
    // The position at which the body stands on the static's top at about x (kept within the
    // static's span); false when that top would not hold it (a one-way platform too thin).
    bool standingOn(EntityParts& body, EntityParts& ground, float x, Vec3& to) const;
    // The static the body last stood on, when it is still an active collider; else null.
    EntityParts* restingGround(const Body& body);
    // FALL_DEPTH below the lowest point of the active static colliders' boxes (below 0 when there
    // is none): a dynamic body under it has fallen out of the level. False, as soon as a static
    // shows it, when the lowest body, at lowestBody, cannot be under it. With switchedOnChanged
    // every static is walked, noting which are switched on, and whether that changed is set.
    bool fallFloor(float lowestBody, float& floor, bool* switchedOnChanged);
    bool isWalked(const Entity& entity) const;
    // An airborne creature takes its landing picture and loses its upward state; a lure that
    // has not landed yet spawns its landing effect once.
    void land(EntityParts& entity, Body& body, Transform& transform, const Collider& ground);
    void spawnEffect(const std::string& prefab, const Vec3& at);

    std::vector<Entity*> dynamicEntities;  // not owning
    std::vector<Entity*> staticEntities;   // not owning
    std::vector<EntityParts> dynamicParts; // one for each entry of dynamicEntities
    std::vector<EntityParts> staticParts;  // one for each entry of staticEntities
    LayerMap layers;
    std::uint32_t dynamicCount = 0;
    std::uint32_t staticCount = 0;
    SceneStateSource sceneState;
    EffectSpawner effectSpawner;
    ViewSource viewSource;
    // What the catch says: a body that keeps falling must not flood the error stream.
    LimitedErrorStream report{"Collision"};
    // Which statics were switched on when that was last noted, for the held bodies, and the
    // static list's version then.
    std::vector<std::uint8_t> switchedOn;
    std::uint64_t switchedOnVersion = 0;
    // The broad phase's view of the static list, valid while staticVersion is preparedVersion.
    struct StaticRecord {
        Collider* collider = nullptr; // null: inactive or lacking components this step
        Transform* transform = nullptr;
        Body* body = nullptr;
        // What the last refresh started from and gave: a collider whose Transform and box are
        // still exactly so needs no refresh (it would give the same bits again).
        bool refreshed = false;
        float x = 0.0f, y = 0.0f, rotation = 0.0f;
        BoxShape box;
        AABB aabb;
    };
    bool broadPhase = true;
    std::uint64_t staticVersion = 0;
    std::uint64_t preparedVersion = 0;
    bool prepared = false;
    std::vector<StaticRecord> staticRecords;
    std::vector<StaticGrid::Bounds> staticBounds;
    std::vector<std::uint32_t> candidates;
    // Manifolds whose resolution waits, each of a different dynamic entity: nothing else in the
    // step reads or writes those bodies any more, so resolving them together changes nothing.
    Manifold pending[PENDING_SIZE];
    int pendingCount = 0;
    StaticGrid grid;
    // The positions of the step's walks over the two lists, so that an entity leaving a list
    // while it is walked (a landing effect's side effects) neither skips nor repeats another.
    bool walkingDynamic = false;
    bool walkingStatic = false;
    std::ptrdiff_t dynamicWalk = 0;
    std::ptrdiff_t staticWalk = 0;
};

} // namespace collision
} // namespace tork

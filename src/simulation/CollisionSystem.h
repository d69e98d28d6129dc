// The collision engine system: every collider entity in a dynamic or static list and in a
// named layer; once per due step in PLAY, falling dynamic colliders against static ones (with
// the one-way rule of platforms that are not solid), contact manifolds by separating axes,
// landings, hand-over to the physics system and its post-step, then the fall catch (FallCatch);
// and the queries the creatures, the cursor tools, the input system and the scripts ask. The Lua
// global "Collision". Depends on the entity layer, the Body, Collider, Lure, AI and Renderer
// components, the box contact (BoxContact), and the physics and particle systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ISystem.h"
#include "core/Vector3D.h"
#include "entity/Transform.h"
#include "game/CurrentScene.h"
#include "simulation/AABB.h"
#include "simulation/BoxShape.h"
#include "simulation/Collider.h"
#include "simulation/EntityParts.h"
#include "simulation/FallCatch.h"
#include "simulation/Manifold.h"
#include "simulation/PhysicsSystem.h"
#include "simulation/StaticGrid.h"

namespace tork {

class Body;
class Entity;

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
    using ViewBounds = FallCatch::ViewBounds;
    using ViewSource = FallCatch::ViewSource;

    // A platform that is not solid stops only what is at least this far above its position.
    static constexpr float ONE_WAY_CLEARANCE = 25.0f;
    // The layer of water areas: it splashes what lands in it and is no place to set a body down.
    static constexpr const char* WATER_LAYER = "WATER";
    // How far the ground must reach beyond the front edge of a creature for hasGroundAhead.
    static constexpr float GROUND_AHEAD_MARGIN = 60.0f;
    static constexpr int PENDING_SIZE = physics::PhysicsSystem::MAX_BATCH;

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
    // Sets an entity put where it is from outside where it can stay: onto the top of a platform
    // that is not solid it sank into, and out of a solid it went into (FallCatch).
    void settlePlaced(Entity& entity) { fallCatch.settlePlaced(entity); }
    // Whether x lies within the platform's width about its position, its left end left out and
    // its right end in: where a platform that is not solid holds things up. Of two laid end to
    // end, exactly one holds what is centred on the seam between them. Inline: a placed body
    // asks it of every static.
    static bool isOverPlatform(float x, const Collider& platform, const Transform& at) {
        const float half = platform.box.width / 2.0f;
        return x > at.position.x - half && x <= at.position.x + half;
    }

    // The contact of two colliders' boxes by separating axes; true with at least one contact.
    bool computeManifold(const Collider& a, const Collider& b, Manifold& manifold) const;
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
    void setViewSource(ViewSource source) { fallCatch.setViewSource(std::move(source)); }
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
    // A body whose path through the step came over a platform that is not solid far enough
    // above it (from above, or over its end from beside), and would end the step too low to be
    // held, is set onto the platform's top at its x, filling the manifold: its collider box lags
    // its Transform by a step, so a fast fall or throw could otherwise pass the line and the top
    // between two tests. False, with nothing moved, when that does not apply.
    bool setOnTop(Collider& cd, const Body& bd, Transform& td, const Collider& cs, const Transform& ts,
                  Manifold& m) const;
    // Resolves the waiting manifolds; before the post-step and whenever the batch is full.
    void resolvePending();
    // Every static collider refreshed once for the step, with its bounds in the grid.
    void prepareStatics();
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
    float stepLength = 0.0f; // the physics system's, read at each update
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
    FallCatch fallCatch{dynamicParts, staticParts, staticVersion};
};

} // namespace collision
} // namespace tork

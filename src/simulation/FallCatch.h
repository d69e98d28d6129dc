// What keeps dynamic bodies in the level, beside the collision step: a body that fell out of it
// is put back where it last stood, set on a static in sight, or held at rest below the level
// until its ground comes back; a body put inside a solid collider comes out onto its top or
// beside it, and one put inside a platform that holds things only from above is lifted onto its
// top. Works on the collision system's lists; depends on the entity layer, the
// Body and Collider components and the one-way rule of the collision system.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/LimitedErrorStream.h"
#include "core/Vector3D.h"
#include "simulation/EntityParts.h"
#include "simulation/StaticGrid.h"

namespace tork {

class Body;
class Entity;

namespace collision {

class FallCatch {
public:
    // The part of the world the player sees; false when that is not known.
    using ViewBounds = StaticGrid::Bounds;
    using ViewSource = std::function<bool(ViewBounds& view)>;

    // A dynamic body this far below the lowest static collider (a screen's height) has fallen
    // out of the level: it is put back where it last stood when that collider is still there,
    // or else set on the static collider nearest below or beside it, so that nothing falls
    // without end or stays out of sight. With nothing to stand on, it is held at rest there
    // until static colliders are switched on or off, come or go, and it is tried again.
    static constexpr float FALL_DEPTH = 1080.0f;
    // Falls out of the level, without standing anywhere in between, after which a body is held
    // at rest below the level instead of being set somewhere once more.
    static constexpr int MAX_CATCHES = 3;

    // Works on the collision system's lists, read where they are (they outlive the catch);
    // staticVersion changes whenever the static list does.
    FallCatch(std::vector<EntityParts>& dynamics, std::vector<EntityParts>& statics,
              const std::uint64_t& version)
        : dynamicParts(dynamics), staticParts(statics), staticVersion(version) {}
    FallCatch(const FallCatch&) = delete;
    FallCatch& operator=(const FallCatch&) = delete;

    // Where the catch looks for what the player sees, so as to set a fallen body down in sight;
    // without one (the default) nearness alone decides.
    void setViewSource(ViewSource source) { viewSource = std::move(source); }
    // A new level: what the last one held back is summed up, and its bodies may speak again.
    void restart() { report.restart(); }

    // Sets an entity put where it is by something other than its own motion (loaded, spawned,
    // set by a script, let go by the glove) where it can stay: onto the top of a platform that is
    // not solid it sank into (liftOntoPlatforms), and out of a solid collider its box went into
    // (clearOfSolids), whose contacts would otherwise push it out sideways, where a wall may
    // squeeze it off the ground. Without a way out of the solid it stays where it is.
    void settlePlaced(Entity& entity);
    // Marks a dynamic body as put where it is by something other than its own motion: before
    // its next collision test it is settled (settlePlaced). Nothing for an entity without a
    // dynamic Body.
    static void markPlaced(Entity& entity);
    // Settles every body placed since the last step.
    void settlePlacedBodies();
    // Brings back every dynamic body that fell FALL_DEPTH below the lowest static collider.
    void catchFallenBodies();

private:
    // How deep a box must go into a solid collider to be inside it: one only touching it, or
    // resting against it (the contacts leave a little overlap), is not.
    static constexpr float SOLID_TOUCH = 1.0f;
    // Solid colliders a way out may pass through, one after the other (out of a rock, into the
    // wall beside it, out over the rock's top).
    static constexpr int MAX_SOLIDS_PASSED = 3;

    // The best way out of the solids found so far.
    struct WayOut {
        bool found = false;
        bool seen = false;
        float distance = 0.0f;
        Vec3 at;
    };

    // Raises an entity whose box sinks into the top of a platform that is not solid, with its x
    // within the platform's span and its centre above the platform's bottom, until it rests on
    // that top: the one-way rule only stops what comes from above, so a thing let go inside
    // such a platform would fall through it. One only touching the underside stays. Platforms
    // stacked on each other are climbed one after the other.
    void liftOntoPlatforms(Entity& entity);
    // The same for the collider c of the entity self, at pos turned by rotation: pos rises, and
    // moved (when given) with it.
    void liftOntoPlatforms(Collider& c, float rotation, const Entity* self, Vec3& pos, Transform* moved);
    // Whether the body at pos stays clear of every solid collider. If its box is inside one
    // (with standingCounts false, only where the solid's contact would not simply push it up
    // onto the top, as it does with what sinks into its top), pos becomes the nearest place out
    // of it (in sight first, when the view is known) that is inside no solid and where it can
    // stay: on a solid's top, or beside it over something to land on, lifted onto a platform it
    // would sink into. outOf is then the solid it came out of. False when there is no such place.
    bool clearOfSolids(EntityParts& body, Vec3& pos, const Entity*& outOf, bool standingCounts);
    // The places out of solid, tried from the body at from: its top, and beside it on either
    // side; a place inside a further solid leads on to the places out of that one.
    void findWayOut(EntityParts& body, EntityParts& solid, const Vec3& from, const Vec3& origin,
                    std::vector<const Entity*>& passed, WayOut& best);
    // The solid collider switched on (other than the body's own entity) that the body's box at
    // pos is deepest inside; null when none. Without standingCounts, a solid whose contact
    // would stand the body on its top does not count.
    EntityParts* solidHolding(EntityParts& body, const Vec3& pos, bool standingCounts);
    // Whether something to land on (not water) lies under the body's box at pos.
    bool groundBelow(EntityParts& body, const Vec3& pos);
    // Takes the player's view as it is now, for inView.
    void lookAtView();
    // Whether a place is in the player's view as last looked at; true when that is not known.
    bool inView(const Vec3& p) const;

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

    std::vector<EntityParts>& dynamicParts; // the collision system's
    std::vector<EntityParts>& staticParts;  // the collision system's
    const std::uint64_t& staticVersion;
    ViewSource viewSource;
    bool knowsView = false;
    ViewBounds view{};
    // What the catch says: a body that keeps falling must not flood the error stream.
    LimitedErrorStream report{"Collision"};
    // Which statics were switched on when that was last noted, for the held bodies, and the
    // static list's version then.
    std::vector<std::uint8_t> switchedOn;
    std::uint64_t switchedOnVersion = 0;
};

} // namespace collision
} // namespace tork

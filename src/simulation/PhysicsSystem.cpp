#include "simulation/PhysicsSystem.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include <emmintrin.h>

#include "core/Message.h"
#include "core/ProfileScope.h"
#include "entity/Entity.h"
#include "entity/Transform.h"
#include "simulation/Body.h"
#include "simulation/Collider.h"
#include "simulation/EntityParts.h"
#include "simulation/Manifold.h"

namespace tork {
namespace physics {

namespace {

PhysicsSystem* processPhysicsSystem = nullptr;

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float cross(const Vec3& a, const Vec3& b) {
    return a.x * b.y - a.y * b.x;
}

// The part of a body that contact impulses change, with the same rule as Body::applyImpulse.
struct Motion {
    Motion() = default;
    explicit Motion(const Body& body)
        : vx(body.velocity.x), vy(body.velocity.y), w(body.angularVelocity), invMass(body.invMass),
          invInertia(body.invInertia) {}
    void apply(float jx, float jy, const Vec3& arm) {
        vx += jx * invMass;
        vy += jy * invMass;
        w += invInertia * (arm.x * (jy * 0.05f) - arm.y * (jx * 0.05f));
    }
    void store(Body& body) const {
        body.velocity.x = vx;
        body.velocity.y = vy;
        body.angularVelocity = w;
    }
    float vx = 0.0f, vy = 0.0f, w = 0.0f, invMass = 0.0f, invInertia = 0.0f;
};

// rv = vB + w_B x rB - vA - w_A x rA, in x and y.
void relativeVelocity(const Motion& a, const Motion& b, const Vec3& ra, const Vec3& rb, float& x, float& y) {
    x = b.vx - b.w * rb.y - a.vx + a.w * ra.y;
    y = b.vy + b.w * rb.x - a.vy - a.w * ra.x;
}

// Once per body: a body that keeps refusing NaNs would otherwise flood the error stream.
void reportNonFinite(Body& body, const char* where) {
    if (body.nonFiniteReported) return;
    body.nonFiniteReported = true;
    const Entity* owner = body.getGameObject();
    std::cerr << "Physics: " << where << " would give entity \"" << (owner ? owner->name : std::string())
              << "\" a non-finite position or velocity; it keeps its last finite state" << std::endl;
}

// The body and Transform of a list entry that takes part in a step; null when it does not.
Body* steppedBody(EntityParts& parts, Transform*& transform) {
    if (!parts.getEntity()->getActive()) return nullptr;
    Body* body = parts.body();
    if (!body || !body->enabled) return nullptr;
    transform = parts.transform();
    return transform ? body : nullptr;
}

} // namespace

PhysicsSystem* PhysicsSystem::get() {
    return processPhysicsSystem;
}

PhysicsSystem::PhysicsSystem() {
    processPhysicsSystem = this;
}

PhysicsSystem::~PhysicsSystem() {
    if (processPhysicsSystem == this) processPhysicsSystem = nullptr;
}

void PhysicsSystem::handleMessage(msg::Message* message) {
    if (message && message->id == msg::PHYSICS_POST_STEP) postStep();
}

void PhysicsSystem::update(float dt, int* steps) {
    ProfileScope scope(getName(), true);
    if (!isPlaying()) return;
    stepLength = dt;
    const int due = steps ? *steps : 0;
    const Vec3 g = gravity();
    for (int step = 0; step < due; ++step) {
        for (std::size_t i = 0; i < dynamicParts.size(); ++i) {
            Transform* transform = nullptr;
            Body* body = steppedBody(dynamicParts[i], transform);
            if (!body) continue;
            const Vec3 before = body->force;
            body->force += (body->force * body->invMass + g) * stepLength;
            if (!finite(body->force)) {
                body->force = finite(before) ? before : Vec3();
                reportNonFinite(*body, "the step's impulses");
            }
            integrate(*body, *transform);
        }
    }
}

void PhysicsSystem::integrate(Body& body, Transform& transform) {
    const Vec3 velocity = body.velocity + body.force;
    const float angularVelocity = body.angularVelocity + body.invInertia * body.torque * stepLength;
    const Vec3 delta = velocity * stepLength;
    const float turn = angularVelocity * stepLength;
    const Vec3 reached(transform.position.x + delta.x, transform.position.y + delta.y, 0.0f);
    if (!finite(velocity) || !finite(reached) || !std::isfinite(angularVelocity) || !std::isfinite(turn)) {
        // The accumulator is what made it so; emptied, the next step starts sound again.
        body.force = Vec3();
        body.torque = 0.0f;
        reportNonFinite(body, "integration");
        return;
    }
    body.velocity = velocity;
    body.angularVelocity = angularVelocity;
    transform.move(delta);
    transform.rotate(turn, ROTATION_LIMIT);
}

void PhysicsSystem::postStep() {
    for (std::size_t i = 0; i < dynamicParts.size(); ++i) {
        Transform* transform = nullptr;
        Body* body = steppedBody(dynamicParts[i], transform);
        if (!body) continue;
        integrate(*body, *transform);
        if (Collider* collider = dynamicParts[i].collider())
            collider->update(transform->position, transform->rotation);
        body->clearForce();
    }
}

namespace {

// One manifold's resolution, split so that several can run their passes interleaved: the
// contacts of different bodies do not depend on each other, and the processor overlaps them.
class Resolution {
public:
    // False when there is nothing to resolve.
    bool prepare(Manifold& manifold, float stepLength) {
        m = &manifold;
        a = m->bodyA;
        b = m->bodyB;
        running = false;
        if (!a || !b || !m->transformA || !m->transformB) return false;
        count = std::clamp<int>(m->contactCount, 0, 2);
        if (count == 0) return false;
        nx = m->normal.x;
        ny = m->normal.y;
        const Vec3 pa = m->transformA->position;
        const Vec3 pb = m->transformB->position;
        velocityA = a->velocity;
        velocityB = b->velocity;
        spinA = a->angularVelocity;
        spinB = b->angularVelocity;
        e = std::min(a->restitution, b->restitution);
        sf = std::sqrt(a->staticFriction * b->staticFriction);
        df = std::sqrt(a->dynamicFriction * b->dynamicFriction);
        const Vec3 g = PhysicsSystem::gravity() * stepLength;
        restingSpeedSquared = g.lengthSquared() + 0.0001f;
        // A static body has neither inverse, so impulses on it would only add zeros.
        bMoves = b->invMass != 0.0f || b->invInertia != 0.0f;
        // What does not change from pass to pass: the arms and each contact's share of an
        // impulse, 1 / k / contactCount with k the effective inverse mass along the normal.
        for (int c = 0; c < count; ++c) {
            ra[c] = m->contacts[c] - pa;
            rb[c] = m->contacts[c] - pb;
            const float raN = cross(ra[c], m->normal), rbN = cross(rb[c], m->normal);
            const float k = a->invMass + b->invMass + raN * raN * a->invInertia + rbN * rbN * b->invInertia;
            // Two bodies without mass (a static body reached as dynamic) cannot share an impulse.
            usable[c] = k > 0.0f && std::isfinite(k);
            share[c] = usable[c] ? 1.0f / k / static_cast<float>(count) : 0.0f;
        }
        ma = Motion(*a);
        mb = Motion(*b);
        running = true;
        separated = false;
        return true;
    }

    bool isRunning() const { return running; }

    // One pass over the contacts; a separating contact ends the resolution.
    void pass() {
        for (int c = 0; c < count; ++c) {
            float rvx = 0.0f, rvy = 0.0f;
            relativeVelocity(ma, mb, ra[c], rb[c], rvx, rvy);
            if (rvx * rvx + rvy * rvy < restingSpeedSquared) e = 0.0f; // resting: no bounce from here on
            const float vn = rvx * nx + rvy * ny;
            if (vn > 0.0f) {
                running = false;
                separated = true;
                return;
            }
            if (!usable[c]) continue;
            const float j = -(1.0f + e) * vn * share[c];
            ma.apply(-(nx * j), -(ny * j), ra[c]);
            if (bMoves) mb.apply(nx * j, ny * j, rb[c]);

            relativeVelocity(ma, mb, ra[c], rb[c], rvx, rvy);
            const float along = rvx * nx + rvy * ny;
            const float tx = rvx - nx * along, ty = rvy - ny * along;
            const float tangentSquared = tx * tx + ty * ty;
            // Sliding exactly along the normal has no tangent and so no friction.
            if (!(tangentSquared > 0.0f) || !std::isfinite(tangentSquared)) continue;
            // With t the unit tangent, dot(rv, t) is the tangent's length |T|, so the sticking
            // impulse t * jt is -T * share and needs no square root; only sliding, bounded by
            // the dynamic friction, needs the unit tangent.
            const float bound = j * sf;
            float px = 0.0f, py = 0.0f;
            if (bound > 0.0f && bound * bound > tangentSquared * share[c] * share[c]) {
                px = -tx * share[c];
                py = -ty * share[c];
            } else {
                const float scale = -j * df / std::sqrt(tangentSquared);
                px = tx * scale;
                py = ty * scale;
            }
            ma.apply(-px, -py, ra[c]);
            if (bMoves) mb.apply(px, py, rb[c]);
        }
    }

    // Stores the velocities, pushes A out of B unless the contact separated, and keeps both
    // bodies finite.
    void finish() {
        ma.store(*a);
        mb.store(*b);
        const float invMassSum = a->invMass + b->invMass;
        if (!separated && invMassSum > 0.0f) {
            const float s =
                std::max(m->penetration, 0.0f) / invMassSum * PhysicsSystem::POSITIONAL_CORRECTION;
            const Vec3 shift = m->normal * (-s * a->invMass);
            const Vec3 reached = m->transformA->position + shift;
            if (finite(shift) && finite(reached)) m->transformA->move(shift);
        }
        if (!finite(a->velocity) || !std::isfinite(a->angularVelocity)) {
            a->velocity = velocityA;
            a->angularVelocity = spinA;
            reportNonFinite(*a, "a contact");
        }
        if (!finite(b->velocity) || !std::isfinite(b->angularVelocity)) {
            b->velocity = velocityB;
            b->angularVelocity = spinB;
            reportNonFinite(*b, "a contact");
        }
    }

    // Read and written by FourLanes, which runs the passes of four resolutions at once.
    friend class FourLanes;

private:
    Manifold* m = nullptr;
    Body* a = nullptr;
    Body* b = nullptr;
    Motion ma, mb;
    Vec3 ra[2], rb[2];
    float share[2] = {0.0f, 0.0f};
    bool usable[2] = {false, false};
    int count = 0;
    float nx = 0.0f, ny = 0.0f;
    float e = 0.0f, sf = 0.0f, df = 0.0f, restingSpeedSquared = 0.0f;
    bool bMoves = false;
    bool running = false;
    bool separated = false;
    Vec3 velocityA, velocityB;
    float spinA = 0.0f, spinB = 0.0f;
};

// The passes of four resolutions side by side, one in each lane of the processor's 4-wide
// float registers: the same operations in the same order as Resolution::pass, so the same
// bits, at a quarter of the instructions. A lane that has stopped, or has no resolution,
// keeps its values.
class FourLanes {
public:
    FourLanes(Resolution* const* list, int size) : r(list), n(size) {
        for (int i = 0; i < 4; ++i) {
            const Resolution* x = i < n ? r[i] : nullptr;
            const bool on = x && x->running;
            running[i] = on ? ~0u : 0u;
            if (!on) continue;
            avx[i] = x->ma.vx, avy[i] = x->ma.vy, aw[i] = x->ma.w, aim[i] = x->ma.invMass,
            aii[i] = x->ma.invInertia;
            bvx[i] = x->mb.vx, bvy[i] = x->mb.vy, bw[i] = x->mb.w, bim[i] = x->mb.invMass,
            bii[i] = x->mb.invInertia;
            nx[i] = x->nx, ny[i] = x->ny, e[i] = x->e, sf[i] = x->sf, df[i] = x->df;
            resting[i] = x->restingSpeedSquared;
            bMoves[i] = x->bMoves ? ~0u : 0u;
            for (int c = 0; c < 2; ++c) {
                const bool present = c < x->count;
                has[c][i] = present ? ~0u : 0u;
                usable[c][i] = present && x->usable[c] ? ~0u : 0u;
                share[c][i] = x->share[c];
                rax[c][i] = x->ra[c].x, ray[c][i] = x->ra[c].y, rbx[c][i] = x->rb[c].x,
                rby[c][i] = x->rb[c].y;
            }
        }
    }

    bool anyRunning() const { return running[0] | running[1] | running[2] | running[3]; }

    void pass() {
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), twentieth = _mm_set1_ps(0.05f);
        const __m128 infinity = _mm_set1_ps(std::numeric_limits<float>::infinity());
        __m128 vxA = load(avx), vyA = load(avy), wA = load(aw), imA = load(aim), iiA = load(aii);
        __m128 vxB = load(bvx), vyB = load(bvy), wB = load(bw), imB = load(bim), iiB = load(bii);
        const __m128 NX = load(nx), NY = load(ny), SF = load(sf), DF = load(df), REST = load(resting);
        const __m128 moves = mask(bMoves);
        __m128 E = load(e), run = mask(running), stopped = mask(separated);
        for (int c = 0; c < 2; ++c) {
            const __m128 RAX = load(rax[c]), RAY = load(ray[c]), RBX = load(rbx[c]), RBY = load(rby[c]);
            const __m128 SHARE = load(share[c]);
            const __m128 active = _mm_and_ps(run, mask(has[c]));
            __m128 rvx, rvy;
            relative(vxA, vyA, wA, vxB, vyB, wB, RAX, RAY, RBX, RBY, rvx, rvy);
            const __m128 speed = _mm_add_ps(_mm_mul_ps(rvx, rvx), _mm_mul_ps(rvy, rvy));
            E = select(_mm_and_ps(active, _mm_cmplt_ps(speed, REST)), zero, E);
            const __m128 vn = _mm_add_ps(_mm_mul_ps(rvx, NX), _mm_mul_ps(rvy, NY));
            const __m128 separating = _mm_and_ps(active, _mm_cmpgt_ps(vn, zero));
            stopped = _mm_or_ps(stopped, separating);
            run = _mm_andnot_ps(separating, run);
            const __m128 go = _mm_andnot_ps(separating, _mm_and_ps(active, mask(usable[c])));
            const __m128 j = _mm_mul_ps(_mm_mul_ps(negate(_mm_add_ps(one, E)), vn), SHARE);
            apply(go, negate(_mm_mul_ps(NX, j)), negate(_mm_mul_ps(NY, j)), RAX, RAY, imA, iiA, twentieth,
                  vxA, vyA, wA);
            apply(_mm_and_ps(go, moves), _mm_mul_ps(NX, j), _mm_mul_ps(NY, j), RBX, RBY, imB, iiB, twentieth,
                  vxB, vyB, wB);

            relative(vxA, vyA, wA, vxB, vyB, wB, RAX, RAY, RBX, RBY, rvx, rvy);
            const __m128 along = _mm_add_ps(_mm_mul_ps(rvx, NX), _mm_mul_ps(rvy, NY));
            const __m128 tx = _mm_sub_ps(rvx, _mm_mul_ps(NX, along)),
                         ty = _mm_sub_ps(rvy, _mm_mul_ps(NY, along));
            const __m128 tsq = _mm_add_ps(_mm_mul_ps(tx, tx), _mm_mul_ps(ty, ty));
            // tsq > 0 and finite (false for NaN as well).
            const __m128 rubs =
                _mm_and_ps(go, _mm_and_ps(_mm_cmpgt_ps(tsq, zero), _mm_cmplt_ps(tsq, infinity)));
            const __m128 bound = _mm_mul_ps(j, SF);
            const __m128 sticks =
                _mm_and_ps(_mm_cmpgt_ps(bound, zero),
                           _mm_cmpgt_ps(_mm_mul_ps(bound, bound), _mm_mul_ps(_mm_mul_ps(tsq, SHARE), SHARE)));
            const __m128 scale = _mm_div_ps(_mm_mul_ps(negate(j), DF), _mm_sqrt_ps(tsq));
            const __m128 px = select(sticks, _mm_mul_ps(negate(tx), SHARE), _mm_mul_ps(tx, scale));
            const __m128 py = select(sticks, _mm_mul_ps(negate(ty), SHARE), _mm_mul_ps(ty, scale));
            apply(rubs, negate(px), negate(py), RAX, RAY, imA, iiA, twentieth, vxA, vyA, wA);
            apply(_mm_and_ps(rubs, moves), px, py, RBX, RBY, imB, iiB, twentieth, vxB, vyB, wB);
        }
        store(avx, vxA), store(avy, vyA), store(aw, wA), store(bvx, vxB), store(bvy, vyB), store(bw, wB);
        store(e, E);
        storeMask(running, run);
        storeMask(separated, stopped);
    }

    // Hands every lane's state back to its resolution.
    void unpack() const {
        for (int i = 0; i < n && i < 4; ++i) {
            Resolution& x = *r[i];
            if (!x.running) continue;
            x.ma.vx = avx[i], x.ma.vy = avy[i], x.ma.w = aw[i];
            x.mb.vx = bvx[i], x.mb.vy = bvy[i], x.mb.w = bw[i];
            x.e = e[i];
            x.running = running[i] != 0;
            x.separated = separated[i] != 0;
        }
    }

private:
    static __m128 load(const float* v) { return _mm_loadu_ps(v); }
    static __m128 mask(const std::uint32_t* v) {
        return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)));
    }
    static void store(float* v, __m128 x) { _mm_storeu_ps(v, x); }
    static void storeMask(std::uint32_t* v, __m128 x) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v), _mm_castps_si128(x));
    }
    static __m128 select(__m128 m, __m128 a, __m128 b) {
        return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b));
    }
    static __m128 negate(__m128 x) { return _mm_xor_ps(x, _mm_set1_ps(-0.0f)); }
    // As relativeVelocity, lane by lane.
    static void relative(__m128 vxA, __m128 vyA, __m128 wA, __m128 vxB, __m128 vyB, __m128 wB, __m128 RAX,
                         __m128 RAY, __m128 RBX, __m128 RBY, __m128& x, __m128& y) {
        x = _mm_add_ps(_mm_sub_ps(_mm_sub_ps(vxB, _mm_mul_ps(wB, RBY)), vxA), _mm_mul_ps(wA, RAY));
        y = _mm_sub_ps(_mm_sub_ps(_mm_add_ps(vyB, _mm_mul_ps(wB, RBX)), vyA), _mm_mul_ps(wA, RAX));
    }
    // As Motion::apply, only in the lanes of m.
    static void apply(__m128 m, __m128 jx, __m128 jy, __m128 armX, __m128 armY, __m128 invMass,
                      __m128 invInertia, __m128 twentieth, __m128& vx, __m128& vy, __m128& w) {
        const __m128 turn = _mm_mul_ps(invInertia, _mm_sub_ps(_mm_mul_ps(armX, _mm_mul_ps(jy, twentieth)),
                                                              _mm_mul_ps(armY, _mm_mul_ps(jx, twentieth))));
        vx = select(m, _mm_add_ps(vx, _mm_mul_ps(jx, invMass)), vx);
        vy = select(m, _mm_add_ps(vy, _mm_mul_ps(jy, invMass)), vy);
        w = select(m, _mm_add_ps(w, turn), w);
    }

    Resolution* const* r;
    int n;
    float avx[4] = {}, avy[4] = {}, aw[4] = {}, aim[4] = {}, aii[4] = {};
    float bvx[4] = {}, bvy[4] = {}, bw[4] = {}, bim[4] = {}, bii[4] = {};
    float nx[4] = {}, ny[4] = {}, e[4] = {}, sf[4] = {}, df[4] = {}, resting[4] = {};
    float share[2][4] = {}, rax[2][4] = {}, ray[2][4] = {}, rbx[2][4] = {}, rby[2][4] = {};
    std::uint32_t running[4] = {}, separated[4] = {}, bMoves[4] = {}, has[2][4] = {}, usable[2][4] = {};
};

} // namespace

void PhysicsSystem::resolveCollision(Manifold& m) {
    Resolution r;
    if (!r.prepare(m, stepLength)) return;
    for (int pass = 0; pass < RESOLUTION_PASSES && r.isRunning(); ++pass)
        r.pass();
    r.finish();
}

void PhysicsSystem::resolveCollisions(Manifold* manifolds, int count) {
    // Groups of four lanes, several groups in flight: one group alone would wait on its own
    // results, several keep the processor busy.
    constexpr int GROUPS = MAX_BATCH / 4;
    static_assert(GROUPS == 4, "one FourLanes below for each group");
    for (int first = 0; first < count; first += MAX_BATCH) {
        const int size = std::min(MAX_BATCH, count - first);
        Resolution r[MAX_BATCH];
        Resolution* ready[MAX_BATCH] = {};
        int readyCount = 0;
        for (int i = 0; i < size; ++i)
            if (r[i].prepare(manifolds[first + i], stepLength)) ready[readyCount++] = &r[i];
        FourLanes lanes[GROUPS] = {
            FourLanes(ready, std::min(readyCount, 4)),
            FourLanes(ready + 4, std::clamp(readyCount - 4, 0, 4)),
            FourLanes(ready + 8, std::clamp(readyCount - 8, 0, 4)),
            FourLanes(ready + 12, std::clamp(readyCount - 12, 0, 4)),
        };
        for (int pass = 0; pass < RESOLUTION_PASSES; ++pass)
            for (FourLanes& group : lanes)
                if (group.anyRunning()) group.pass();
        for (const FourLanes& group : lanes)
            group.unpack();
        for (int i = 0; i < readyCount; ++i)
            ready[i]->finish();
    }
}

void PhysicsSystem::addEntity(bool isDynamic, Entity* entity) {
    if (!entity) {
        std::cerr << "Physics: cannot add a null entity" << std::endl;
        return;
    }
    if (isDynamic) {
        dynamicEntities.push_back(entity);
        dynamicParts.emplace_back(entity);
        ++dynamicCount;
    } else {
        staticEntities.push_back(entity);
        ++staticCount;
    }
}

void PhysicsSystem::removeEntity(bool isDynamic, unsigned id) {
    std::vector<Entity*>& list = isDynamic ? dynamicEntities : staticEntities;
    auto it = std::find_if(list.begin(), list.end(), [id](const Entity* e) { return e && e->id == id; });
    if (it == list.end()) return;
    if (isDynamic) dynamicParts.erase(dynamicParts.begin() + (it - list.begin()));
    list.erase(it);
    --(isDynamic ? dynamicCount : staticCount);
}

void PhysicsSystem::clearEntities() {
    dynamicEntities.clear();
    dynamicParts.clear();
    staticEntities.clear();
    dynamicCount = staticCount = 0;
}

void PhysicsSystem::jump(Entity* entity) {
    Body* body = entity ? entity->getComponent<Body>() : nullptr;
    if (!body) return;
    body->airborne = true;
    body->angularVelocity = 0.0f;
    body->force += Vec3(0.0f, body->mass * body->jumpHeight / 2.5f) * body->invMass;
}

void PhysicsSystem::hop(Entity* entity, const bool& towardRight, const float& side, const float& extraUp) {
    Body* body = entity ? entity->getComponent<Body>() : nullptr;
    if (!body) return;
    body->airborne = true;
    body->angularVelocity = 0.0f;
    body->force +=
        Vec3(towardRight ? side : -side, body->mass * body->jumpHeight / 2.5f + extraUp) * body->invMass;
}

void PhysicsSystem::bounce(Entity* entity, float height) {
    Body* body = entity ? entity->getComponent<Body>() : nullptr;
    if (!body) return;
    body->airborne = true;
    body->angularVelocity = 0.0f;
    body->velocity.y = 0.0f;
    body->force += Vec3(0.0f, height * body->mass / 2.5f) * body->invMass;
}

void PhysicsSystem::throwBody(Body* body, float strength, bool facingLeft) {
    if (!body) return;
    body->angularVelocity = 0.0f;
    const float c = strength * body->mass / 2.5f;
    body->force += Vec3(facingLeft ? -c : c, c) * body->invMass;
}

void PhysicsSystem::walk(bool facingLeft, Body* body) {
    if (body) body->walk(facingLeft);
}

} // namespace physics
} // namespace tork

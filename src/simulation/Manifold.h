// The contact record of one dynamic and one static collider: built on the stack by the
// collision system and handed to the physics system for impulse resolution.
#pragma once

#include <cstdint>
#include <limits>

#include "core/Vector3D.h"

namespace tork {

class Body;
class Transform;

struct Manifold {
    Body* bodyA = nullptr;                                    // the dynamic body
    Body* bodyB = nullptr;                                    // the static entity's body
    Transform* transformA = nullptr;                          // not owning
    Transform* transformB = nullptr;                          // not owning
    float penetration = std::numeric_limits<float>::lowest(); // until computed
    Vec3 normal;                                              // from A towards B
    Vec3 contacts[2];
    std::int16_t contactCount = 0;
};

} // namespace tork

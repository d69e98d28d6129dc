#include "simulation/BoxContact.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <xmmintrin.h>

namespace tork {
namespace collision {

namespace {

constexpr float LOWEST = std::numeric_limits<float>::lowest();

bool isPointBox(const BoxShape& box) {
    return box.width == 0.0f && box.height == 0.0f;
}

void project(const BoxShape& box, const Vec3& axis, float& low, float& high) {
    low = high = box.vertices[0].dot(axis);
    for (int i = 1; i < 4; ++i) {
        const float p = box.vertices[i].dot(axis);
        low = std::min(low, p);
        high = std::max(high, p);
    }
}

bool apartOn(const BoxShape& a, const BoxShape& b, const Vec3& axis) {
    float aLow, aHigh, bLow, bHigh;
    project(a, axis, aLow, aHigh);
    project(b, axis, bLow, bHigh);
    return aLow > bHigh || aHigh < bLow;
}

} // namespace

float BoxContact::leastPenetrationAxis(const BoxShape& a, const BoxShape& b, int& face) {
    // The four faces side by side, one in each lane of a register: b's support corner against
    // each face's reversed normal (the first greatest projection, as support picks it) and its
    // distance from the face, with the operations of Vec3 in their order. Then the faces are
    // taken in order, stopping at the first separation, as one face at a time would.
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 nx = _mm_setr_ps(a.normals[0].x, a.normals[1].x, a.normals[2].x, a.normals[3].x);
    const __m128 ny = _mm_setr_ps(a.normals[0].y, a.normals[1].y, a.normals[2].y, a.normals[3].y);
    const __m128 nz = _mm_setr_ps(a.normals[0].z, a.normals[1].z, a.normals[2].z, a.normals[3].z);
    const __m128 mx = _mm_xor_ps(nx, sign), my = _mm_xor_ps(ny, sign), mz = _mm_xor_ps(nz, sign);
    auto project = [&](const Vec3& v, __m128& x, __m128& y, __m128& z) {
        x = _mm_set1_ps(v.x), y = _mm_set1_ps(v.y), z = _mm_set1_ps(v.z);
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, mx), _mm_mul_ps(y, my)), _mm_mul_ps(z, mz));
    };
    __m128 sx, sy, sz;
    __m128 most = project(b.vertices[0], sx, sy, sz);
    for (int k = 1; k < 4; ++k) {
        __m128 x, y, z;
        const __m128 p = project(b.vertices[k], x, y, z);
        const __m128 greater = _mm_cmpgt_ps(p, most);
        auto pick = [greater](__m128 yes, __m128 no) {
            return _mm_or_ps(_mm_and_ps(greater, yes), _mm_andnot_ps(greater, no));
        };
        most = pick(p, most), sx = pick(x, sx), sy = pick(y, sy), sz = pick(z, sz);
    }
    const __m128 ax = _mm_setr_ps(a.vertices[0].x, a.vertices[1].x, a.vertices[2].x, a.vertices[3].x);
    const __m128 ay = _mm_setr_ps(a.vertices[0].y, a.vertices[1].y, a.vertices[2].y, a.vertices[3].y);
    const __m128 az = _mm_setr_ps(a.vertices[0].z, a.vertices[1].z, a.vertices[2].z, a.vertices[3].z);
    const __m128 d =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(sx, ax), nx), _mm_mul_ps(_mm_sub_ps(sy, ay), ny)),
                   _mm_mul_ps(_mm_sub_ps(sz, az), nz));
    alignas(16) float distance[4];
    _mm_store_ps(distance, d);
    float best = LOWEST;
    int bestFace = 0;
    for (int i = 0; i < 4; ++i) {
        if (distance[i] >= best) {
            best = distance[i];
            bestFace = i;
        }
        if (best >= 0.0f) break;
    }
    face = bestFace;
    return best;
}

namespace {

// clipToPlane on components, for the contact test: whole-vector copies through a scratch array
// stalled the processor on every call. The same operations in the same order as Vec3's.
inline int clipFace(float nx, float ny, float nz, float c, Vec3 face[2]) {
    const float p0x = face[0].x, p0y = face[0].y, p0z = face[0].z;
    const float p1x = face[1].x, p1y = face[1].y, p1z = face[1].z;
    const float d0 = p0x * nx + p0y * ny + p0z * nz - c;
    const float d1 = p1x * nx + p1y * ny + p1z * nz - c;
    int count = 0;
    // A point on the plane stays: a face ending exactly at the reference edge's corner is a
    // contact, not a body falling through a platform it lines up with.
    if (d0 <= 0.0f) count = 1; // face[0] is p0 already
    if (d1 <= 0.0f) face[count++] = Vec3(p1x, p1y, p1z);
    // Points on opposite sides: never both kept above, so there is room for the crossing.
    if (d0 * d1 < 0.0f && count < 2) {
        const float t = d0 / (d0 - d1);
        face[count++] = Vec3(p0x + (p1x - p0x) * t, p0y + (p1y - p0y) * t, p0z + (p1z - p0z) * t);
    }
    return count;
}

} // namespace

int BoxContact::clipToPlane(bool negate, Vec3 n, float c, Vec3 face[2]) {
    if (negate) {
        n = -n;
        c = -c;
    }
    return clipFace(n.x, n.y, n.z, c, face);
}

namespace {

// The contact of the incident box with the reference box's face k, clipped to that face's ends;
// the normal points from a to b (a is the reference when aIsReference).
bool contactOnFace(const BoxShape& ref, const BoxShape& inc, int k, bool aIsReference, Manifold& m) {
    // Component by component below, in the order of Vec3's operators, for the same reason as
    // clipFace.
    const Vec3& r1 = ref.vertices[k];
    const Vec3& r2 = ref.vertices[(k + 1) % 4];
    const Vec3& nr = ref.normals[k];

    int incident = 0;
    float lowest = std::numeric_limits<float>::max();
    for (int i = 0; i < 4; ++i) {
        const Vec3& n = inc.normals[i];
        const float d = n.x * nr.x + n.y * nr.y + n.z * nr.z;
        if (d <= lowest) {
            lowest = d;
            incident = i;
        }
    }
    Vec3 face[2] = {inc.vertices[incident], inc.vertices[(incident + 1) % 4]};

    float sx = r2.x - r1.x, sy = r2.y - r1.y, sz = r2.z - r1.z;
    const float sideLength = std::sqrt(sx * sx + sy * sy + sz * sz);
    if (!(sideLength > 0.0f) || !std::isfinite(sideLength)) return false;
    sx = sx / sideLength, sy = sy / sideLength, sz = sz / sideLength;
    if (clipFace(-sx, -sy, -sz, -(r1.x * sx + r1.y * sy + r1.z * sz), face) < 2) return false;
    if (clipFace(sx, sy, sz, r2.x * sx + r2.y * sy + r2.z * sz, face) < 2) return false;

    // The reference face's normal w = (side.y, -side.x, 0).
    const float wx = sy, wy = -sx, wz = 0.0f;
    m.normal = aIsReference ? Vec3(wx, wy, wz) : Vec3(-wx, -wy, -wz);
    const float refC = wx * r1.x + wy * r1.y + wz * r1.z;
    int count = 0;
    const float s0 = face[0].x * wx + face[0].y * wy + face[0].z * wz - refC;
    if (s0 < 0.0f) {
        m.contacts[0] = face[0];
        m.penetration = -s0;
        count = 1;
    } else {
        m.penetration = 0.0f;
    }
    const float s1 = face[1].x * wx + face[1].y * wy + face[1].z * wz - refC;
    if (s1 < 0.0f) {
        m.contacts[count] = face[1];
        m.penetration = (m.penetration - s1) / static_cast<float>(count + 1);
        ++count;
    }
    m.contactCount = static_cast<std::int16_t>(count);
    return count >= 1;
}

} // namespace

bool BoxContact::computeManifold(const BoxShape& a, const BoxShape& b, Manifold& m) {
    int fa = 0, fb = 0;
    const float sa = leastPenetrationAxis(a, b, fa);
    if (!(sa < 0.0f)) return false;
    const float sb = leastPenetrationAxis(b, a, fb);
    if (!(sb < 0.0f)) return false;
    const bool aIsReference = sa >= 0.95f * sb + 0.01f * sa;
    return aIsReference ? contactOnFace(a, b, fa, true, m) : contactOnFace(b, a, fb, false, m);
}

bool BoxContact::computeManifoldFromAbove(const BoxShape& a, const BoxShape& b, Manifold& m) {
    int face = 0;
    if (!(leastPenetrationAxis(a, b, face) < 0.0f)) return false;
    if (!(leastPenetrationAxis(b, a, face) < 0.0f)) return false;
    // The face of b that looks most upward: its top, for a platform that is not turned over.
    int top = 0;
    for (int i = 1; i < 4; ++i)
        if (b.normals[i].y > b.normals[top].y) top = i;
    return contactOnFace(b, a, top, false, m);
}

bool BoxContact::boxesOverlap(const BoxShape& a, const BoxShape& b) {
    const bool aPoint = isPointBox(a), bPoint = isPointBox(b);
    if (aPoint && bPoint) return a.vertices[0].x == b.vertices[0].x && a.vertices[0].y == b.vertices[0].y;
    if (aPoint) return pointInShape(a.vertices[0], b);
    if (bPoint) return pointInShape(b.vertices[0], a);
    for (const Vec3& n : a.normals)
        if (apartOn(a, b, n)) return false;
    for (const Vec3& n : b.normals)
        if (apartOn(a, b, n)) return false;
    return true;
}

bool BoxContact::pointInShape(const Vec3& point, const BoxShape& box) {
    for (int i = 0; i < 4; ++i)
        if ((box.vertices[i] - point).dot(box.normals[i]) < 0.0f) return false;
    return true;
}

} // namespace collision
} // namespace tork

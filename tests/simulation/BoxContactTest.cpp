/*
 * Checks the box-versus-box overlap test and the contact manifold between two BoxShapes, including
 * edges that only touch, a turned box and zero-size boxes. boxAt builds unturned boxes by centre
 * and size.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "simulation/BoxContact.h"
#include "simulation/BoxShape.h"
#include "simulation/Manifold.h"

using tork::BoxShape;
using tork::Manifold;
using tork::Vec3;
using tork::collision::BoxContact;

namespace {

// An unturned box of that size centred at (x, y).
BoxShape boxAt(float x, float y, float w, float h) {
    return BoxShape(Vec3(x, y), w, h, Vec3());
}

TEST(BoxContactTest, BoxesTouchingAtAnEdgeOverlapAndAPointBoxIsAPoint) {
    BoxShape a(Vec3(0.0f, 0.0f), 10.0f, 10.0f, Vec3());
    BoxShape touching(Vec3(10.0f, 0.0f), 10.0f, 10.0f, Vec3());
    BoxShape apart(Vec3(10.1f, 0.0f), 10.0f, 10.0f, Vec3());
    BoxShape turned(Vec3(), 10.0f, 10.0f, Vec3());
    turned.update(Vec3(12.0f, 0.0f), 0.7853982f); // a diamond reaching to x 4.93
    BoxShape pointOnEdge(Vec3(5.0f, 5.0f), 0.0f, 0.0f, Vec3());
    BoxShape pointOutside(Vec3(5.0f, 5.1f), 0.0f, 0.0f, Vec3());
    EXPECT_TRUE(BoxContact::boxesOverlap(a, touching));
    EXPECT_FALSE(BoxContact::boxesOverlap(a, apart));
    // Half the diagonal of the 10 by 10 box is about 7.07, so when turned at x 12 its left tip
    // passes a's right edge at 5.
    EXPECT_TRUE(BoxContact::boxesOverlap(a, turned));
    // A zero-size box sitting on a's corner overlaps in either argument order, but one placed 0.1
    // beyond that corner does not.
    EXPECT_TRUE(BoxContact::boxesOverlap(a, pointOnEdge));
    EXPECT_TRUE(BoxContact::boxesOverlap(pointOnEdge, a));
    EXPECT_FALSE(BoxContact::boxesOverlap(pointOutside, a));
}

TEST(BoxContactTest, ManifoldOfABoxSunkIntoAPlatform) {
    BoxShape box = boxAt(0.0f, 50.0f, 40.0f, 40.0f);          // bottom at 30
    const BoxShape ground = boxAt(0.0f, 0.0f, 200.0f, 64.0f); // top at 32
    Manifold m;
    ASSERT_TRUE(BoxContact::computeManifold(box, ground, m));
    // The penetration is the 2 between the box's bottom at 30 and the platform's top at 32. The
    // two contacts lie on the box's bottom edge, its full 40 width apart.
    EXPECT_EQ(m.contactCount, 2);
    EXPECT_NEAR(m.normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(m.normal.y, -1.0f, 1e-6f) << "from the box down to the platform";
    EXPECT_NEAR(m.penetration, 2.0f, 1e-4f);
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(m.contacts[i].y, 30.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(m.contacts[0].x - m.contacts[1].x), 40.0f, 1e-4f);

    Manifold apart;
    // Raised to 52, the bottom meets the top exactly; unlike boxesOverlap, the manifold counts
    // that as no contact and leaves the count at 0.
    box.update(Vec3(0.0f, 52.0f), 0.0f);
    EXPECT_FALSE(BoxContact::computeManifold(box, ground, apart)) << "touching is no contact";
    EXPECT_EQ(apart.contactCount, 0);
}

// A box whose side lines up exactly with the platform's end must still stand on it.
TEST(BoxContactTest, ABoxLinedUpWithThePlatformsEndStillLands) {
    const BoxShape box = boxAt(80.0f, 50.0f, 40.0f, 40.0f);   // right side at 100
    const BoxShape ground = boxAt(0.0f, 0.0f, 200.0f, 64.0f); // right end at 100
    Manifold m;
    ASSERT_TRUE(BoxContact::computeManifold(box, ground, m));
    EXPECT_EQ(m.contactCount, 2);
}

} // namespace

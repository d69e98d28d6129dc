/*
 * Checks AABB corners built from a size and centre or from two points, and that containment counts
 * points on the edges. In the size form y grows upward, so topLeft has the larger y.
 */
#include <gtest/gtest.h>

#include "simulation/AABB.h"

using tork::AABB;
using tork::Point;
using tork::Vec3;

TEST(AABBTest, SizeAndCentreFormPutsTopLeftAbove) {
    // A 100 by 50 box around (200, 300) has half sizes 50 and 25, giving corners (150, 325) and
    // (250, 275).
    AABB box(100.0f, 50.0f, Vec3(200.0f, 300.0f));
    EXPECT_EQ(box.topLeft, Vec3(150.0f, 325.0f));
    EXPECT_EQ(box.bottomRight, Vec3(250.0f, 275.0f));

    box.setSize(10.0f, 20.0f);
    EXPECT_EQ(box.topLeft, Vec3(150.0f, 325.0f)) << "setSize must not move the corners";
    // With the stored 10 by 20 size, recentring on (150, 325) gives (145, 335) and (155, 315), so
    // the centre is used as it was before the corners change.
    box.recentre(box.topLeft); // an argument that aliases a corner
    EXPECT_EQ(box.topLeft, Vec3(145.0f, 335.0f));
    EXPECT_EQ(box.bottomRight, Vec3(155.0f, 315.0f));
}

TEST(AABBTest, TwoPointFormOrdersCornersAndLeavesSizeUnset) {
    // Each axis is ordered by minimum, so here topLeft takes the smaller y, unlike the size form.
    AABB box(Vec3(10.0f, 5.0f), Vec3(2.0f, 9.0f));
    EXPECT_EQ(box.topLeft, Vec3(2.0f, 5.0f));
    EXPECT_EQ(box.bottomRight, Vec3(10.0f, 9.0f));
    EXPECT_EQ(box.width, 0.0f);
    EXPECT_EQ(box.height, 0.0f);
}

TEST(AABBTest, ContainsIncludesEdges) {
    const AABB box(100.0f, 50.0f, Vec3(200.0f, 300.0f));
    const struct {
        Point p;
        bool inside;
    } cases[] = {
        {{200, 300}, true},  {{150, 325}, true},  {{250, 275}, true},  {{150, 300}, true},
        {{149, 300}, false}, {{251, 300}, false}, {{200, 326}, false}, {{200, 274}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(box.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
}

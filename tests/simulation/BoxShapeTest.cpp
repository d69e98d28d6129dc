/*
 * Checks how BoxShape lays out its four corners and outward edge normals. Construction and set
 * place a box around the given point, update shifts it by the offset and turns it, and support
 * picks the corner farthest along a direction. Corners run top-left, bottom-left, bottom-right,
 * top-right, and normal i belongs to the edge from corner i to corner i+1.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "simulation/BoxShape.h"

using tork::BoxShape;
using tork::Vec3;

namespace {

void expectNear(const Vec3& actual, const Vec3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

} // namespace

TEST(BoxShapeTest, ConstructionAndSetIgnoreTheOffsetUntilUpdate) {
    // A 100 by 50 box at (200, 300) spans x 150 to 250 and y 275 to 325; the offset of 10 is not
    // yet applied.
    BoxShape box(Vec3(200.0f, 300.0f), 100.0f, 50.0f, Vec3(0.0f, 10.0f));
    EXPECT_EQ(box.vertices[0], Vec3(150.0f, 325.0f));
    EXPECT_EQ(box.vertices[2], Vec3(250.0f, 275.0f));

    box.set(Vec3(0.0f, 0.0f), 20.0f, 40.0f, Vec3(5.0f, 5.0f));
    EXPECT_EQ(box.vertices[0], Vec3(-10.0f, 20.0f));
    EXPECT_EQ(box.offset, Vec3(5.0f, 5.0f));

    // Update applies the stored offset (5, 5), which moves the top-left corner from (-10, 20) to
    // (-5, 25).
    box.update(Vec3(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(box.vertices[0], Vec3(-5.0f, 25.0f));
}

TEST(BoxShapeTest, UpdateGivesCornersAndOutwardNormalsInEdgeOrder) {
    BoxShape box(Vec3(), 100.0f, 50.0f, Vec3(0.0f, 10.0f));
    box.update(Vec3(200.0f, 300.0f, 1.0f), 0.0f);
    const Vec3 corners[] = {{150, 335}, {150, 285}, {250, 285}, {250, 335}};
    const Vec3 normals[] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(box.vertices[i], corners[i]) << i;
        EXPECT_EQ(box.normals[i], normals[i]) << i;
    }
}

TEST(BoxShapeTest, QuarterTurnRotatesCornersAndNormalsAboutTheShiftedCentre) {
    BoxShape box(Vec3(), 100.0f, 50.0f, Vec3(0.0f, 10.0f));
    box.update(Vec3(200.0f, 300.0f), 1.5707964f);
    // Centre (200, 310); the top-left arm (-50, 25) turns to (-25, -50).
    expectNear(box.vertices[0], Vec3(175.0f, 260.0f), "top-left");
    expectNear(box.vertices[2], Vec3(225.0f, 360.0f), "bottom-right");
    expectNear(box.normals[0], Vec3(0.0f, -1.0f), "left normal");
    expectNear(box.normals[1], Vec3(1.0f, 0.0f), "bottom normal");
    expectNear(box.normals[2], Vec3(0.0f, 1.0f), "right normal");
    expectNear(box.normals[3], Vec3(-1.0f, 0.0f), "top normal");
}

TEST(BoxShapeTest, SupportPrefersTheLowerIndexOnATie) {
    const BoxShape box(Vec3(), 10.0f, 10.0f, Vec3());
    // In a 10 by 10 box, corners 2 and 3 tie at x 5, and corners 0 and 1 tie at x -5; along the
    // diagonal, only corner 3 is farthest.
    EXPECT_EQ(box.support(Vec3(1.0f, 0.0f)), 2);
    EXPECT_EQ(box.support(Vec3(-1.0f, 0.0f)), 0);
    EXPECT_EQ(box.support(Vec3(0.0f, 1.0f)), 0);
    EXPECT_EQ(box.support(Vec3(1.0f, 1.0f)), 3);
}

TEST(BoxShapeTest, UnsizedBoxIsAPointWithZeroNormalsNotNaNs) {
    BoxShape box;
    box.update(Vec3(40.0f, 60.0f), 0.3f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(box.vertices[i], Vec3(40.0f, 60.0f)) << i;
        EXPECT_EQ(box.normals[i], Vec3()) << i;
    }
    // A width of 0 collapses the top and bottom edges to points, while the sides keep their length
    // of 10.
    box.set(Vec3(), 0.0f, 10.0f, Vec3());
    EXPECT_EQ(box.normals[0], Vec3(-1.0f, 0.0f)) << "the sized edge keeps its normal";
    EXPECT_EQ(box.normals[1], Vec3()) << "the zero-length edge has none";
}

/*
 * Checks the engine's math value types and helpers against hand-computed numbers: vectors, 2D and
 * 3D matrices, angle and time conversions, and the rand15 generator. Matrix3 is read row-major
 * with its translation in m[2] and m[5], while Matrix4 is stored column-major with its translation
 * in m[12] to m[14]; expectMatrix4 compares the sixteen elements in storage order. RandomTest
 * resets the shared rand15 state before and after each test, so every random test starts from the
 * first value of the sequence whatever ran before it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "core/MathUtils.h"
#include "core/Matrix3.h"
#include "core/Matrix4.h"
#include "core/Point.h"
#include "core/Random.h"
#include "core/Vector2D.h"
#include "core/Vector3D.h"

using namespace tork;

namespace {

// Tolerance for results of trigonometry and division, where exact float equality would fail by a
// few units in the last place.
constexpr float kEps = 1e-5f;

void expectMatrix4(const float (&expected)[16], const Matrix4& actual, float eps = kEps) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual.m[i], eps) << "m[" << i << "]";
}

} // namespace

TEST(MathTypes, DefaultConstructedValuesAreZero) {
    const Point p;
    EXPECT_EQ(0, p.x);
    EXPECT_EQ(0, p.y);
    EXPECT_TRUE(Vec2() == Vec2(0.0f, 0.0f));
    EXPECT_TRUE(Vec3() == Vec3(0.0f, 0.0f, 0.0f));
    const MinSec ms;
    EXPECT_EQ(0, ms.minute);
    EXPECT_EQ(0, ms.second);
    const Matrix3 m3;
    for (float v : m3.m)
        EXPECT_EQ(0.0f, v);
    const Matrix4 m4;
    for (float v : m4.m)
        EXPECT_EQ(0.0f, v);
}

TEST(Vector2D, SetSwapAndCompare) {
    Vec2 a;
    a.set(3, -4);
    EXPECT_TRUE(a == Vec2(3.0f, -4.0f));
    Vec2 b(0.5f, 0.25f);
    a.swap(b);
    EXPECT_TRUE(a == Vec2(0.5f, 0.25f));
    EXPECT_TRUE(b == Vec2(3.0f, -4.0f));
    EXPECT_TRUE(a + b == Vec2(3.5f, -3.75f));
    EXPECT_TRUE(a - b == Vec2(-2.5f, 4.25f));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vec2 withNan(nan, 1.0f);
    // == compares components as floats, so a NaN component makes a vector unequal even to itself.
    EXPECT_FALSE(withNan == withNan);
}

TEST(Vector2D, NormalizeDistanceCross) {
    Vec2 v(3.0f, -4.0f);
    // normalize returns the length before scaling: (3, -4) has length 5 and becomes (0.6, -0.8).
    EXPECT_FLOAT_EQ(5.0f, v.normalize());
    EXPECT_FLOAT_EQ(0.6f, v.x);
    EXPECT_FLOAT_EQ(-0.8f, v.y);

    EXPECT_FLOAT_EQ(5.0f, Vec2::distance(Vec2(1.0f, 1.0f), Vec2(4.0f, 5.0f)));
    // Sign tells the turning direction: a to b counter-clockwise is positive.
    EXPECT_FLOAT_EQ(1.0f, Vec2::cross(Vec2(1.0f, 0.0f), Vec2(0.0f, 1.0f)));
    EXPECT_FLOAT_EQ(-1.0f, Vec2::cross(Vec2(0.0f, 1.0f), Vec2(1.0f, 0.0f)));
    // The 2D cross is a.x * b.y - a.y * b.x: 2 * 5 - 3 * 7 = -11.
    EXPECT_FLOAT_EQ(2.0f * 5.0f - 3.0f * 7.0f, Vec2::cross(Vec2(2.0f, 3.0f), Vec2(7.0f, 5.0f)));
}

// A zero vector divides 0 by 0, so every component becomes NaN while the returned length is 0;
// that zero return is the only sign of it.
TEST(MathTypes, NormalizingZeroVectorGivesNanAndReturnsZero) {
    Vec2 v2;
    EXPECT_EQ(0.0f, v2.normalize());
    EXPECT_TRUE(std::isnan(v2.x));
    EXPECT_TRUE(std::isnan(v2.y));

    Vec3 v3;
    EXPECT_EQ(0.0f, v3.normalize());
    EXPECT_TRUE(std::isnan(v3.x));
    EXPECT_TRUE(std::isnan(v3.y));
    EXPECT_TRUE(std::isnan(v3.z));
}

TEST(Vector3D, ConstructionAndArithmetic) {
    // Building a Vec3 from a Point or from two floats sets z to 0.
    EXPECT_TRUE(Vec3(Point(7, -2)) == Vec3(7.0f, -2.0f, 0.0f));
    EXPECT_TRUE(Vec3(1.0f, 2.0f) == Vec3(1.0f, 2.0f, 0.0f));

    const Vec3 a(1.0f, -2.0f, 3.0f);
    const Vec3 b(4.0f, 5.0f, -6.0f);
    EXPECT_TRUE(a * 2.0f == Vec3(2.0f, -4.0f, 6.0f));
    EXPECT_TRUE(2.0f * a == a * 2.0f);
    EXPECT_TRUE(a / 2.0f == Vec3(0.5f, -1.0f, 1.5f));
    EXPECT_TRUE(a + b == Vec3(5.0f, 3.0f, -3.0f));
    EXPECT_TRUE(a - b == Vec3(-3.0f, -7.0f, 9.0f));
    EXPECT_TRUE(-a == Vec3(-1.0f, 2.0f, -3.0f));
    Vec3 c = a;
    c += b;
    EXPECT_TRUE(c == a + b);
    // 1 * 4 + (-2) * 5 + 3 * (-6) = -24, and 1 + 4 + 9 = 14 for the squared length.
    EXPECT_FLOAT_EQ(4.0f - 10.0f - 18.0f, a.dot(b));
    EXPECT_FLOAT_EQ(14.0f, a.lengthSquared());

    Vec3 n(0.0f, 3.0f, 4.0f);
    EXPECT_FLOAT_EQ(5.0f, n.normalize());
    EXPECT_TRUE(n == Vec3(0.0f, 0.6f, 0.8f));
}

TEST(Vector3D, CrossIsRightHanded) {
    struct Case {
        Vec3 a, b, expected;
    };
    // The first three follow x, y, z cyclically, swapping the operands negates the result, and the
    // last row writes out the component formula.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{1, 2, 3}, {4, 5, 6}, {2 * 6 - 3 * 5, 3 * 4 - 1 * 6, 1 * 5 - 2 * 4}},
    };
    for (const Case& c : cases) {
        const Vec3 r = c.a.cross(c.b);
        EXPECT_TRUE(r == c.expected) << r.x << ", " << r.y << ", " << r.z;
    }
}

TEST(MathUtils, CrossScalarTurnsArmByAngularSpeed) {
    // crossScalar(w, r) gives (-w * r.y, w * r.x, 0): w = 2 and r = (3, 4) give (-8, 6, 0).
    EXPECT_TRUE(crossScalar(2.0f, Vec2(3.0f, 4.0f)) == Vec3(-8.0f, 6.0f, 0.0f));
    EXPECT_TRUE(crossScalar(-1.0f, Vec2(1.0f, 0.0f)) == Vec3(0.0f, -1.0f, 0.0f));
}

TEST(Matrix3, RotationsTurnCounterClockwise) {
    struct Case {
        Matrix3 m;
        Vec2 in, expected;
    };
    const float halfPi = 1.5707964f;
    const Case cases[] = {
        {Matrix3::rotationDegrees(90.0f), {1, 0}, {0, 1}},
        {Matrix3::rotationDegrees(90.0f), {0, 1}, {-1, 0}},
        {Matrix3::rotationDegrees(-90.0f), {1, 0}, {0, -1}},
        {Matrix3::rotationDegrees(180.0f), {2, 3}, {-2, -3}},
        {Matrix3::rotation(halfPi), {1, 0}, {0, 1}},
        {Matrix3::rotation(0.0f), {5, -7}, {5, -7}},
    };
    for (const Case& c : cases) {
        const Vec2 r = c.m * c.in;
        EXPECT_NEAR(c.expected.x, r.x, kEps);
        EXPECT_NEAR(c.expected.y, r.y, kEps);
    }
    // Rotation touches only the upper-left 2 x 2 block: m[8] stays exactly 1 and m[2] and m[6]
    // exactly 0.
    const Matrix3 r = Matrix3::rotationDegrees(30.0f);
    EXPECT_EQ(1.0f, r.m[8]);
    EXPECT_EQ(0.0f, r.m[2]);
    EXPECT_EQ(0.0f, r.m[6]);
}

TEST(Matrix3, ProductsAreRowMajor) {
    const Matrix3 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
    const Matrix3 b(9, 8, 7, 6, 5, 4, 3, 2, 1);
    // Row times column: ab[0] = 1 * 9 + 2 * 6 + 3 * 3 = 30.
    const float ab[9] = {30, 24, 18, 84, 69, 54, 138, 114, 90};
    const float ba[9] = {90, 114, 138, 54, 69, 84, 18, 24, 30};
    const Matrix3 pab = a * b;
    const Matrix3 pba = b * a;
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(ab[i], pab.m[i]) << i;
        EXPECT_EQ(ba[i], pba.m[i]) << i;
    }

    // Each row of a times (1, 0, -1) is its first element minus its third: 1 - 3, 4 - 6, 7 - 9.
    EXPECT_TRUE(a * Vec3(1, 0, -1) == Vec3(-2, -2, -2));
    EXPECT_TRUE(a * Vec3(1, 2, 3) == Vec3(14, 32, 50));
    // A Vec2 sees only the upper-left 2 x 2 block: m[2] and m[5] (the translation) are ignored.
    EXPECT_TRUE(a * Vec2(1, 2) == Vec2(5, 14));

    const Matrix3 s = Matrix3::scale(2.0f, -3.0f);
    // The scale factors sit on the diagonal at m[0] and m[4], with m[8] left at 1.
    const float expected[9] = {2, 0, 0, 0, -3, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(expected[i], s.m[i]) << i;
}

TEST(Matrix4, ProductIsColumnMajorAndOrdered) {
    Matrix4 translate;
    translate.m[0] = translate.m[5] = translate.m[10] = translate.m[15] = 1.0f;
    translate.m[12] = 1.0f;
    translate.m[13] = 2.0f;
    translate.m[14] = 3.0f;
    Matrix4 scale;
    scale.m[0] = 2.0f;
    scale.m[5] = 3.0f;
    scale.m[10] = 4.0f;
    scale.m[15] = 1.0f;

    // Scale first, then translate: the translation stays as it is.
    expectMatrix4({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1}, translate * scale);
    // Translate first, then scale: the translation is scaled too.
    Matrix4 st = scale;
    // st *= translate makes st = scale * translate, so the translation (1, 2, 3) is scaled to (2,
    // 6, 12).
    st *= translate;
    expectMatrix4({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1}, st);

    // Multiplying by itself must not read half-written elements.
    Matrix4 sq = translate;
    // The translation doubles to (2, 4, 6) only if the product is built from the old values of
    // both operands.
    sq *= sq;
    expectMatrix4({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 4, 6, 1}, sq);
}

TEST(Matrix4, OrthoElements) {
    // With left -2, right 6, bottom -1, top 3: m[0] = 2 / 8, m[5] = 2 / 4, m[12] = -(6 + (-2)) /
    // 8, and the fifth and sixth arguments give m[10] = 2 / (10 - 2) and m[14] = -(10 + 2) / (10 -
    // 2).
    expectMatrix4({0.25f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.25f, 0, -0.5f, -0.5f, -1.5f, 1},
                  Matrix4::ortho(-2.0f, 6.0f, -1.0f, 3.0f, 10.0f, 2.0f));
    // As the camera calls it: far -1000, near 1000.
    expectMatrix4({2.0f / 1280, 0, 0, 0, 0, 2.0f / 720, 0, 0, 0, 0, -0.001f, 0, -1, -1, 0, 1},
                  Matrix4::ortho(0.0f, 1280.0f, 0.0f, 720.0f, -1000.0f, 1000.0f));
}

TEST(Matrix4, PerspectiveElements) {
    const float t = 1.7320508f; // 1 / tan(30 degrees)
    const float aspect = 16.0f / 9.0f;
    // Arguments are the vertical field of view in degrees, aspect, near and far: m[5] = 1 / tan(60
    // / 2), m[0] = m[5] / aspect, m[10] = (far + near) / (far - near), m[11] = 1 and m[14] = -2 *
    // far * near / (far - near).
    const Matrix4 p = Matrix4::perspective(60.0f, aspect, 0.9f, 5000.0f);
    EXPECT_NEAR(1.7320508f, p.m[5], 1e-6f);
    expectMatrix4({t / aspect, 0, 0, 0, 0, t, 0, 0, 0, 0, 5000.9f / 4999.1f, 1, 0, 0,
                   -2.0f * 5000.0f * 0.9f / 4999.1f, 0},
                  p);
}

TEST(Matrix4, LookAtRowsStoredColumnMajor) {
    const float k = 0.70710677f;
    const Vec3 eye(1.0f, 2.0f, 3.0f);
    // f = (k, 0, k), s = up x f = (k, 0, -k), u = (0, 1, 0).
    const Matrix4 v = Matrix4::lookAt(eye, Vec3(0.0f, 2.0f, 2.0f), Vec3(0.0f, 1.0f, 0.0f));
    expectMatrix4({k, 0, k, 0, 0, 1, 0, 0, -k, 0, k, 0, 2 * k, -2, -4 * k, 1}, v);

    // Looking along +z gives f = (0, 0, -1), so s = up x f = (-1, 0, 0), and both m[0] and m[10]
    // are -1.
    const Matrix4 axis = Matrix4::lookAt(Vec3(3, 4, -10), Vec3(3, 4, 0), Vec3(0, 1, 0));
    expectMatrix4({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 3, -4, -10, 1}, axis);
}

TEST(MathUtils, RadiansToDegreesUsesItsConstantInDouble) {
    // Compared exactly, so any change to the precision of the conversion factor shows here.
    EXPECT_EQ(57.2957763671875, radiansToDegrees(1.0));
    EXPECT_NEAR(180.0, radiansToDegrees(3.14159265358979), 1e-5);
    EXPECT_EQ(0.0, radiansToDegrees(0.0));
}

TEST(MathUtils, ConvertSecToMinSec) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float seconds;
        int minute, second;
    };
    // Seconds are truncated toward zero, so -0.5 gives 0 and -61.5 gives -61, split as -1 minute
    // and -1 second; NaN gives 0, and values beyond the int range are pinned to INT_MAX or
    // INT_MIN.
    const Case cases[] = {
        {125.9f, 2, 5},
        {59.99f, 0, 59},
        {60.0f, 1, 0},
        {0.0f, 0, 0},
        {-0.5f, 0, 0},
        {-61.5f, -1, -1},
        {-61.0f, -1, -1},
        {nan, 0, 0},
        // Largest float below 2^31 still fits an int.
        {2147483520.0f, 35791392, 0},
        // 2^31 is one past INT_MAX: the seconds pin to INT_MAX (2147483647 = 35791394 * 60 + 7).
        {2147483648.0f, 35791396, 7},
        {-2147483648.0f, -35791396, -8},
        {1e30f, INT_MAX, 7},
        {-1e30f, INT_MIN, -8},
        {inf, INT_MAX, 7},
        {-inf, INT_MIN, -8},
    };
    for (const Case& c : cases) {
        const MinSec r = convertSecToMinSec(c.seconds);
        EXPECT_EQ(c.minute, r.minute) << c.seconds;
        EXPECT_EQ(c.second, r.second) << c.seconds;
    }
}

// rand15 keeps one shared state, so it is reset on both sides of each test.
class RandomTest : public ::testing::Test {
protected:
    void SetUp() override { resetRand15ForTests(); }
    void TearDown() override { resetRand15ForTests(); }

    void skip(int count) {
        for (int i = 0; i < count; ++i)
            rand15();
    }
};

TEST_F(RandomTest, Rand15FollowsTheFixedSequence) {
    // The first five values after a reset; resetting again restarts at 41.
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int v : expected)
        EXPECT_EQ(v, rand15());
    resetRand15ForTests();
    EXPECT_EQ(41, rand15());
}

TEST_F(RandomTest, Rand15StaysInFifteenBits) {
    for (int i = 0; i < 100000; ++i) {
        const int v = rand15();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, RAND15_MAX);
    }
}

TEST_F(RandomTest, GetRandomFloatDrawsFromRand15) {
    // getRandomFloat maps a draw r to lo + r / 32767 * (hi - lo): the first draw, 41, over [0,
    // 32767] gives 41, the second, 18467, lands in [-2, 2], and with lo equal to hi the result is
    // lo exactly.
    EXPECT_FLOAT_EQ(41.0f, getRandomFloat(0.0f, 32767.0f));
    EXPECT_FLOAT_EQ(18467.0f / 32767.0f * 4.0f - 2.0f, getRandomFloat(-2.0f, 2.0f));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(2.0f, getRandomFloat(2.0f, 2.0f));
}

TEST_F(RandomTest, GetRandomFloatReachesBothEnds) {
    // From the start, rand15 first returns 0 at draw 25200 and 32767 at draw 38724.
    skip(25199);
    EXPECT_EQ(0.0f, getRandomFloat(0.0f, 1.0f));
    skip(38724 - 25200 - 1);
    EXPECT_EQ(1.0f, getRandomFloat(0.0f, 1.0f));
}

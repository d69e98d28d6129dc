// A 2-D float vector, a plain value copied freely. Float arithmetic is IEEE single precision:
// dividing by zero yields an infinity or NaN and never stops the program.
#pragma once

namespace tork {
namespace Vector2D {

class Vector2D {
public:
    Vector2D() = default;
    Vector2D(float px, float py) : x(px), y(py) {}

    void set(int px, int py);
    void set(float px, float py);
    void swap(Vector2D& other);

    // A NaN component never compares equal, so a vector holding one is unequal to itself.
    bool operator==(const Vector2D& other) const { return x == other.x && y == other.y; }
    Vector2D operator+(const Vector2D& other) const { return {x + other.x, y + other.y}; }
    Vector2D operator-(const Vector2D& other) const { return {x - other.x, y - other.y}; }

    // Divides by the length and returns it; the zero vector becomes (NaN, NaN) and returns 0.
    float normalize();

    static float distance(const Vector2D& a, const Vector2D& b);
    static float cross(const Vector2D& a, const Vector2D& b);

    float x = 0.0f;
    float y = 0.0f;
};

} // namespace Vector2D

using Vec2 = Vector2D::Vector2D;

} // namespace tork

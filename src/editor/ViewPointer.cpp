#include "editor/ViewPointer.h"

#include <cmath>
#include <limits>

#include "entity/Entity.h"
#include "entity/Transform.h"
#include "graphics/GameCamera.h"
#include "graphics/Renderer.h"
#include "graphics/ShaderRegistry.h"
#include "platform/InputSystem.h"
#include "platform/WindowSystem.h"

namespace tork {
namespace editor {

namespace {

// A result this close to a whole unit is that unit: the matrices carry float rounding, and a
// pointer on unit 25 must not truncate to 24.
constexpr double WHOLE_UNIT_TOLERANCE = 1e-3;

double settle(double value) {
    const double nearest = std::round(value);
    return std::fabs(value - nearest) < WHOLE_UNIT_TOLERANCE ? nearest : value;
}

int truncateToInt(double value) {
    if (!std::isfinite(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace

bool pointerInViewport(float& ndcX, float& ndcY) {
    const WindowSystem* window = WindowSystem::get();
    const input::InputSystem* input = input::InputSystem::get();
    if (!window || !input) return false;
    const input::Viewport viewport = input->getViewport();
    if (viewport.width <= 0 || viewport.height <= 0) return false;
    // The pixel's top-left corner, as the cursor mapping of the input system takes it; the
    // viewport's y is measured up from the bottom of the window.
    const double x = static_cast<double>(window->getMouseX()) - viewport.x;
    const double y = static_cast<double>(window->getClientHeight() - window->getMouseY()) - viewport.y;
    ndcX = static_cast<float>(2.0 * x / viewport.width - 1.0);
    ndcY = static_cast<float>(2.0 * y / viewport.height - 1.0);
    return true;
}

bool viewPointOnPlane(const Matrix4& drawn, float ndcX, float ndcY, float depth, Vec3& out) {
    // clip = M (X, Y, depth, 1); the point shows at (ndcX, ndcY) when clip.x = ndcX clip.w and
    // clip.y = ndcY clip.w: two linear equations in X and Y. Element (row r, column c) is m[4c + r].
    const float* m = drawn.m;
    const double nx = ndcX, ny = ndcY, z = depth;
    const double a11 = m[0] - nx * m[3], a12 = m[4] - nx * m[7];
    const double a21 = m[1] - ny * m[3], a22 = m[5] - ny * m[7];
    const double wz = m[11] * z + m[15];
    const double b1 = nx * wz - (m[8] * z + m[12]);
    const double b2 = ny * wz - (m[9] * z + m[13]);
    const double det = a11 * a22 - a12 * a21;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    const double x = (b1 * a22 - a12 * b2) / det;
    const double y = (a11 * b2 - b1 * a21) / det;
    const double w = m[3] * x + m[7] * y + wz;
    if (!std::isfinite(x) || !std::isfinite(y) || !(w > 0.0)) return false;
    out = Vec3(static_cast<float>(settle(x)), static_cast<float>(settle(y)), depth);
    return true;
}

Matrix4 drawnMatrixOf(const Entity& entity) {
    Renderer* renderer = entity.getComponent<Renderer>();
    if (renderer && ShaderRegistry::getInstance().getShaderName(renderer->getQuad()->shaderId) == "UIShader")
        return GameCamera::screenMatrix();
    return GameCamera::getInstance()->drawnMatrix();
}

bool viewPointOnEntityPlane(const Entity& entity, float ndcX, float ndcY, Vec3& out) {
    const Transform* transform = entity.getComponent<Transform>();
    const float depth = transform ? transform->getPosition().z : 0.0f;
    return viewPointOnPlane(drawnMatrixOf(entity), ndcX, ndcY, depth, out);
}

Vec3 wholeUnits(const Vec3& point) {
    return Vec3(static_cast<float>(truncateToInt(point.x)), static_cast<float>(truncateToInt(point.y)),
                point.z);
}

} // namespace editor
} // namespace tork

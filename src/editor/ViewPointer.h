// The mouse pointer carried into the game view as it is drawn: through the camera's matrix for
// the world and through the fixed screen matrix for quads drawn with the UI program, onto the
// plane an entity lies in. Picking, the gizmo and the prefab drop all go through here, so what
// is under the pointer on screen is what they touch, in perspective as in orthographic view.
#pragma once

#include "core/Matrix4.h"
#include "core/Vector3D.h"

namespace tork {

class Entity;

namespace editor {

// The pointer in the viewport's normalised coordinates (-1..1, y up); false without a window,
// an input system or a viewport with area.
bool pointerInViewport(float& ndcX, float& ndcY);

// The point of the plane z = depth that the matrix draws under the viewport point; false when
// that plane is edge-on to the view or lies behind the eye there.
bool viewPointOnPlane(const Matrix4& drawn, float ndcX, float ndcY, float depth, Vec3& out);

// The matrix the entity's quad is drawn with: the screen's for the UI program, else the
// camera's as last drawn.
Matrix4 drawnMatrixOf(const Entity& entity);

// The point under a viewport point (the pointer now, or at the start of a drag) on the plane of
// the entity's position, in the entity's drawing space, with z the entity's own; false as for
// viewPointOnPlane.
bool viewPointOnEntityPlane(const Entity& entity, float ndcX, float ndcY, Vec3& out);

// The point in whole units, x and y truncated toward zero as the editor places things; z kept.
Vec3 wholeUnits(const Vec3& point);

} // namespace editor
} // namespace tork

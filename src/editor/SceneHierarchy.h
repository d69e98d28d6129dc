// The "Scene Hierarchy Window": the running level's entities as a tree of parents and children,
// marking for the inspector (several with Ctrl), re-parenting by drag and drop, and creating an
// empty entity.
#pragma once

#include <imgui.h>

namespace tork {

class Entity;

void drawSceneHierarchy(bool* open, ImGuiWindowFlags flags);
// Draws the entity's children, indented, recursively.
void drawHierarchyNode(Entity* entity);
// Makes child a child of target, as a drop in the tree does. Refuses (false, one line) a drop
// onto the entity itself or onto one of its descendants.
bool reparentEntity(Entity* child, Entity* target, bool targetOpen);

} // namespace tork

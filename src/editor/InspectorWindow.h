// The "Inspector Window": the marked scene entities or the marked prefab, with their name fields,
// one panel per component, deletion, "Add Component" and prefab writing.
#pragma once

#include <imgui.h>

#include <string>

namespace tork {

class Entity;

void drawInspectorWindow(bool* open, ImGuiWindowFlags flags);
// Forgets a pending component pick and an unanswered "Replace it?" (a new editor session; tests).
void resetInspectorWindow();
// Deletes a scene entity with its descendants: unlinked from its parent, each removed from the
// systems once, handed to the factory's destroy and unmarked. Run only after the GUI pass.
void deleteGameObject(Entity* entity);
// Adds the component kind (the "Add Component" list's index) and returns the message printed:
// empty when the entity already has the kind, which the entity's duplicate line then says.
std::string addComponentKind(Entity& entity, int kind, bool prefabMode);
// A prefab name becomes a file under res/json/BP/: refused (false, with one line) when empty or
// holding '/', '\', ".." or NUL.
bool isValidPrefabName(const std::string& name);

} // namespace tork

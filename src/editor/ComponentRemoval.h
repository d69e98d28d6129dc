// What a panel's "Remove Component" does after the GUI pass: the entity first leaves every
// system that reads the component (render slot, physics, collision, AI, particles, scripting),
// so nothing keeps the freed component. A Transform that other components still need is not
// removed; the reason goes to the standard output stream.
#pragma once

namespace tork {

class Entity;

namespace editor {

// Records the removal of the owner's component of type T; carried out by
// EditorActions::runPending, when the owner still exists.
template <class T> void removeAfterFrame(Entity* owner);

} // namespace editor
} // namespace tork

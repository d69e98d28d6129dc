// One entity registered with the graphics system: plain pointers to the components it draws
// with. The entity owns them; a null pointer means the entity has no such component here.
#pragma once

namespace tork {

class Transform;
class Renderer;
class Animator;
class Text;

struct RenderSlot {
    Transform* transform = nullptr;
    Renderer* renderer = nullptr;
    Animator* animator = nullptr;
    Text* text = nullptr;
};

} // namespace tork

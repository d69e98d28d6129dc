// The in-game mouse pointer: an entity that follows the mouse in world space, shows the current
// tool and, once scripts enable it, carries out the tool's action on the left button: the glove
// (picks up and drops lures, makes frogs sing or dismount), the hammer (rocks break in five
// blows), the trampoline and three bait pictures. Owned by the game scene; the Lua global "Cursor".
#pragma once

#include <cstdint>
#include <string>

#include "core/Vector3D.h"
#include "entity/Entity.h"

namespace tork {

class LuaState;

enum class CursorState : std::int32_t {
    GLOVE = 0,
    HAMMER = 1,
    TRAMPOLINE = 2,
    CORN = 3,
    APPLE = 4,
    FLY = 5,
};

// Hammer hits so far, shared by every rock; the fifth breaks the rock it lands on.
extern std::int16_t hammerHitCount;

class CursorObject : public Entity {
public:
    static constexpr int HITS_TO_BREAK = 5;

    // Active, not transient, without components until init.
    CursorObject();
    CursorObject(const CursorObject&) = delete;
    CursorObject& operator=(const CursorObject&) = delete;
    // Leaves the graphics system; the components go with the entity.
    ~CursorObject() override;

    // Builds the components on the first call; every call numbers the cursor afresh, registers
    // it for drawing, takes the camera's zoom and returns to the glove. Whatever the glove held
    // belonged to the level before and is forgotten.
    void init(const std::string& texture, float width, float height);
    // One frame at the mouse's world position: pictures, position, then the tool's action.
    void update(const Vec3& position);
    // Shown, working and hiding the system pointer only while b is set.
    void setActive(bool b);

    // The Lua methods. A change of tool while the glove holds a lure lets the lure go.
    void setState(CursorState s);
    void setEnabled(bool b) { enabled = b; }
    // Takes the camera's zoom again and re-applies the tool's picture.
    void updateSize();

    // Applies picture n (0 to 9): its clip, texture, scale and tilt.
    void setAnimation(int n);
    void useGlove(const Vec3& position);
    void useHammer(const Vec3& position);

    // Lets the held lure go where it is (collider on again, no longer grabbed) when it is still
    // an entity of the factory; forgets it in any case.
    void releaseHeld();
    // Forgets the held lure without touching it: for when the level's entities are about to go.
    void forgetHeld();
    // A lure let go inside a platform that is not solid is set on its top, and one let go
    // inside a solid comes out of it.
    static void settleLetGo(Entity& lure);

    // Registers "CursorState" and "CursorObject".
    static void registerLuaBindings(LuaState& lua);
    // The type, then this cursor as the global "Cursor".
    void publish(LuaState& lua);

    Entity* getHeldEntity() const { return heldEntity; }
    CursorState getState() const { return state; }
    bool isHolding() const { return holding; }
    bool isEnabled() const { return enabled; }
    bool isButtonHeld() const { return buttonHeld; }
    float getScaleFactor() const { return scaleFactor; }
    float getTilt() const { return tilt; }
    float getZoom() const { return zoom; }

private:
    // The held lure when the factory still has it (running level, parked or pooled), else null.
    Entity* heldLure() const;
    bool leftTriggered() const;
    bool leftDown() const;

    Entity* heldEntity = nullptr; // not owning; see heldLure before touching it
    std::uint32_t heldId = NO_ID; // the held lure's number, so a reused address is not taken for it
    CursorState state = CursorState::GLOVE;
    bool holding = false;
    bool buttonHeld = false;
    bool enabled = false;
    bool initialized = false;
    float scaleFactor = 1.0f;
    float tilt = 0.0f;
    float zoom = 0.0f;
};

} // namespace tork

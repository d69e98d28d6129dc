// Fades the whole screen to black and back: a quad entity whose renderer covers the screen with a
// black texture in the UI shader, made more or less transparent by one 1/60 s step per call.
// The scene's level change drives one instance per fixed step; scripts drive the same one (the
// Lua global "Transition") once per frame.
#pragma once

#include <string>

#include "entity/Entity.h"

namespace tork {

class LuaState;
class Renderer;

enum class TransitionMode : int {
    FADE_IN = 0,  // black to clear
    FADE_OUT = 1, // clear to black
    NONE = 2,
};

class Transitions {
public:
    // The length of one fade step in seconds (0.016666668 as a float).
    static constexpr float STEP = 1.0f / 60.0f;

    Transitions();
    // Takes the quad out of the graphics system; the quad's renderer goes back to the memory manager.
    ~Transitions();
    Transitions(const Transitions&) = delete;
    Transitions& operator=(const Transitions&) = delete;

    // Gives the quad its renderer on the first call (later calls keep the first one, with its
    // texture and size), makes it clear and registers it with the graphics system.
    void init(const std::string& texturePath, const float& width, const float& height, const int& layer);

    // The first call starts a fade (alpha 1 for a fade-in, 0 for a fade-out) and returns true;
    // each later call advances the running fade one step, whichever direction it was started in,
    // and returns true until the call that passes the end, which sets the final alpha and returns
    // false. A duration that is not a positive finite number fades in one step. Without a quad
    // renderer (a Transitions made by a script) nothing happens and the result is false.
    bool fadeIn(const float& duration);
    bool fadeOut(const float& duration);
    // One step of the running fade in its own direction; nothing while none runs.
    void update();
    // Ends any running fade at once and makes the quad clear.
    void stop();

    bool isActive() const { return active; }
    TransitionMode getMode() const { return mode; }
    float getTimer() const { return timer; }
    // The quad's transparency: 1 full black, 0 clear; 0 without a renderer.
    float getAlpha() const;
    Entity& getQuad() { return quad; }
    Renderer* getRenderer() const;

    // Shared by every Transitions of the process; each is set when a fade of its direction starts.
    static float getFadeInDuration();
    static float getFadeOutDuration();

    // The Lua usertype "Transitions": "fadeIn", "fadeOut" and "new".
    static void registerLuaBindings(LuaState& lua);
    // Makes this object the Lua global "Transition" (a reference, not a copy). The type is
    // registered first, so the global has its methods even before the script interface is.
    void publish(LuaState& lua);

private:
    void setAlpha(float value);

    TransitionMode mode = TransitionMode::NONE;
    Entity quad;
    float timer = 0.0f; // fade-in: seconds left; fade-out: seconds elapsed
    bool active = false;
};

} // namespace tork

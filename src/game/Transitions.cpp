#include "game/Transitions.h"

#include <cmath>
#include <iostream>

#include "core/Enums.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"

namespace tork {

namespace {

float fadeInDuration = 0.0f;
float fadeOutDuration = 0.0f;

// A fade of NaN, infinite or negative length would never end or would draw NaN alphas.
float usableDuration(float duration) {
    return std::isfinite(duration) && duration > 0.0f ? duration : 0.0f;
}

// The part of a fade that timer stands for. A fade of no length is either not begun or done.
float fraction(float timer, float duration) {
    if (!(duration > 0.0f)) return timer > 0.0f ? 1.0f : 0.0f;
    return timer / duration;
}

} // namespace

Transitions::Transitions() : quad(true, false) {}

Transitions::~Transitions() {
    // The graphics system must not keep a slot pointing at the renderer the quad is about to free.
    Graphics* graphics = Graphics::get();
    const Renderer* renderer = getRenderer();
    const int slot = graphics && renderer ? graphics->findSlot(quad.id) : -1;
    if (slot >= 0 && graphics->getSlots()[static_cast<std::size_t>(slot)].renderer == renderer)
        graphics->removeEntity(quad.id);
}

void Transitions::init(const std::string& texturePath, const float& width, const float& height,
                       const int& layer) {
    // A second renderer would only be refused by the entity; the first one stays as it is.
    if (!getRenderer()) {
        Renderer* renderer = allocateComponent<Renderer>(&quad, texturePath, width, height,
                                                         std::string("UIShader"), layer, ENTITY);
        if (!renderer) {
            std::cerr << "Fade transition: no memory for the quad's renderer; fades are skipped" << std::endl;
            return;
        }
        quad.addComponent(renderer);
    }
    setAlpha(0.0f);
    if (Graphics* graphics = Graphics::get()) graphics->addEntity(&quad);
}

Renderer* Transitions::getRenderer() const {
    return quad.getComponent<Renderer>();
}

float Transitions::getAlpha() const {
    const Renderer* renderer = getRenderer();
    return renderer ? renderer->quad.alpha : 0.0f;
}

void Transitions::setAlpha(float value) {
    if (Renderer* renderer = getRenderer()) renderer->setTransparency(value);
}

bool Transitions::fadeIn(const float& duration) {
    if (!getRenderer()) return false;
    const float length = usableDuration(duration);
    if (!active) {
        timer = length;
        fadeInDuration = length;
        active = true;
        mode = TransitionMode::FADE_IN;
        setAlpha(1.0f);
        return true;
    }
    timer -= STEP;
    if (timer < 0.0f) {
        setAlpha(0.0f);
        timer = length;
        active = false;
        return false;
    }
    setAlpha(fraction(timer, fadeInDuration));
    return true;
}

bool Transitions::fadeOut(const float& duration) {
    if (!getRenderer()) return false;
    if (!active) {
        timer = 0.0f;
        fadeOutDuration = usableDuration(duration);
        active = true;
        mode = TransitionMode::FADE_OUT;
        setAlpha(0.0f);
        return true;
    }
    timer += STEP;
    if (timer > fadeOutDuration) {
        setAlpha(1.0f);
        timer = 0.0f;
        active = false;
        return false;
    }
    setAlpha(fraction(timer, fadeOutDuration));
    return true;
}

void Transitions::update() {
    if (!active) return;
    if (mode == TransitionMode::FADE_IN)
        active = fadeIn(0.0f);
    else if (mode == TransitionMode::FADE_OUT)
        active = fadeOut(0.0f);
}

void Transitions::stop() {
    active = false;
    mode = TransitionMode::NONE;
    timer = 0.0f;
    setAlpha(0.0f);
}

float Transitions::getFadeInDuration() {
    return fadeInDuration;
}

float Transitions::getFadeOutDuration() {
    return fadeOutDuration;
}

} // namespace tork

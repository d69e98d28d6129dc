// The audio component: an entity may carry one. It holds an audio service of its own (its own
// channels, no tracks loaded) and plays nothing by itself; it is written to files as
// "AudioComponentComponent" but never read back, so it does not survive a reload.
#pragma once

#include "audio/Sound.h"
#include "entity/Component.h"

namespace tork {

class AudioComponent : public Component {
public:
    explicit AudioComponent(Entity* owner);
    // The copy gets a service of its own (see Sound's copy), so each is released exactly once.
    AudioComponent(const AudioComponent& source) = default;

    Component* clone() const override;
    void drawInspector() override; // src/editor/AudioPanel.cpp
    // Writes "AudioComponentComponent" as null, nothing else.
    void serialize(Json::Value& entityObject) const override;

    Sound& getSound() { return sound; }
    const Sound& getSound() const { return sound; }

private:
    Sound sound;
};

} // namespace tork

// The audio component: an entity may carry one. It plays nothing; it is written to files
// as "AudioComponentComponent" but never read back, so it does not survive a reload.
#pragma once

#include "entity/Component.h"

namespace tork {

class AudioComponent : public Component {
public:
    explicit AudioComponent(Entity* owner);
    AudioComponent(const AudioComponent& source) = default;

    Component* clone() const override;
    // Writes "AudioComponentComponent" as null, nothing else.
    void serialize(Json::Value& entityObject) const override;
};

} // namespace tork

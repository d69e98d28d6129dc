#include "audio/AudioComponent.h"

#include <iostream>

#include <json/json.h>

#include "core/MemoryManager.h"

namespace tork {

AudioComponent::AudioComponent(Entity* owner) : Component(owner) {}

Component* AudioComponent::clone() const {
    return memory::create<AudioComponent>(*this);
}

void AudioComponent::serialize(Json::Value& entityObject) const {
    if (!entityObject.isObject() && !entityObject.isNull()) {
        std::cerr << "AudioComponentComponent: the entity's JSON value is not an object; nothing written"
                  << std::endl;
        return;
    }
    entityObject["AudioComponentComponent"] = Json::Value();
}

} // namespace tork

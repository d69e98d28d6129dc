#include "audio/AudioComponent.h"

#include <json/json.h>

#include "core/MemoryManager.h"

namespace tork {

AudioComponent::AudioComponent(Entity* owner) : Component(owner) {}

Component* AudioComponent::clone() const {
    return memory::create<AudioComponent>(*this);
}

// No reader takes it back, so a member would only be dropped at the next load.
void AudioComponent::serialize(Json::Value&) const {}

} // namespace tork

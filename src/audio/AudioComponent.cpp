/*
 * Component that owns its own audio service; clone builds a new component from this one, and
 * serialize writes only an empty marker member.
 */
#include "audio/AudioComponent.h"

#include <json/json.h>

#include "core/MemoryManager.h"
#include "entity/JsonFile.h"

namespace tork {

AudioComponent::AudioComponent(Entity* owner) : Component(owner) {}

Component* AudioComponent::clone() const {
    return memory::create<AudioComponent>(*this);
}

void AudioComponent::serialize(Json::Value& entityObject) const {
    // When canHoldMember refuses the entity object, nothing is written.
    if (!json::canHoldMember(entityObject, "AudioComponentComponent")) return;
    entityObject["AudioComponentComponent"] = Json::Value();
}

} // namespace tork

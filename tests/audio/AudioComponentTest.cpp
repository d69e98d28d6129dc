/*
 * Tests that an AudioComponent on a fixture entity owns a Sound separate from the global instance.
 * That Sound has an initialised device of CHANNEL_COUNT channels, no sounds and no loaded tracks.
 * The test also checks that clone gives a device of its own while carrying over the play counter
 * and music volume.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include "audio/AudioComponent.h"
#include "audio/Sound.h"
#include "core/Enums.h"
#include "core/MemoryManager.h"
#include "entity/Entity.h"
#include "support/ComponentFixture.h"

using tork::AudioComponent;
using tork::Entity;

namespace {

class AudioComponentTest : public testsupport::ComponentFixture {
protected:
    void SetUp() override {
        ComponentFixture::SetUp();
        entity = &make("speaker");
    }

    Entity* entity = nullptr;
};

// Each component has an audio service of its own: its own device and channels, no tracks, and
// never the game's service.
TEST_F(AudioComponentTest, OwnsAnAudioServiceOfItsOwn) {
    entity->addComponent(tork::allocateComponent<AudioComponent>(entity));
    AudioComponent& audio = *entity->getComponent<AudioComponent>();
    tork::Sound& sound = audio.getSound();
    EXPECT_NE(&sound, tork::Sound::getInstance());
    EXPECT_TRUE(sound.getDevice().isInitialised());
    EXPECT_EQ(sound.getDevice().getChannelCount(), tork::Sound::CHANNEL_COUNT);
    EXPECT_EQ(sound.getDevice().getSoundCount(), 0);
    for (int id = 0; id < tork::Sound::SLOT_COUNT; ++id)
        EXPECT_FALSE(sound.isTrackLoaded(id)) << id;

    // playMusic's result follows the play count: 1 here, which the clone shows as its counter,
    // then 2 on the original after the clone is freed.
    EXPECT_EQ(sound.playMusic(tork::SOUND_ID(0)), 1);
    sound.setMusicVolume(0.25f);
    auto* copy = static_cast<AudioComponent*>(audio.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(&copy->getSound().getDevice(), &sound.getDevice());
    EXPECT_TRUE(copy->getSound().getDevice().isInitialised());
    EXPECT_EQ(copy->getSound().getPlayCounter(), 1);
    EXPECT_EQ(copy->getSound().getMusicVolume(), 0.25f);
    tork::memory::destroy(copy);
    // The original's device outlives the copy's release.
    EXPECT_EQ(sound.playMusic(tork::SOUND_ID(0)), 2);
}

} // namespace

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

TEST_F(AudioComponentTest, SerializeWritesANullMemberBesideTheOthers) {
    entity->addComponent(tork::allocateComponent<AudioComponent>(entity));
    Json::Value out(Json::objectValue);
    out["Name"] = "speaker";
    entity->getComponent<AudioComponent>()->serialize(out);
    ASSERT_TRUE(out.isMember("AudioComponentComponent"));
    EXPECT_TRUE(out["AudioComponentComponent"].isNull());
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(out["Name"], "speaker");
}

TEST_F(AudioComponentTest, SerializeRefusesAnEntityValueThatIsNoObject) {
    AudioComponent camera(entity);
    Json::Value notObject("text");
    testing::internal::CaptureStderr();
    camera.serialize(notObject);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("AudioComponentComponent"), std::string::npos);
    EXPECT_EQ(notObject, Json::Value("text"));
}

TEST_F(AudioComponentTest, CloneIsASeparateAudioComponentWithTheSameOwner) {
    entity->addComponent(tork::allocateComponent<AudioComponent>(entity));
    tork::Component* copy = entity->getComponent<AudioComponent>()->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, entity->getComponent<AudioComponent>());
    EXPECT_NE(dynamic_cast<AudioComponent*>(copy), nullptr);
    EXPECT_EQ(copy->getGameObject(), entity);
    tork::memory::destroy(copy);
}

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

TEST_F(AudioComponentTest, ABlueprintCloneCarriesItsAudioComponent) {
    entity->addComponent(tork::allocateComponent<AudioComponent>(entity));
    Entity* clone = tork::memory::create<Entity>(*entity);
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone->getComponent<AudioComponent>(), nullptr);
    EXPECT_NE(clone->getComponent<AudioComponent>(), entity->getComponent<AudioComponent>());
    tork::memory::destroy(clone);
}

} // namespace

// The audio service: every track of the track list in a fixed table of slots indexed by SOUND_ID,
// played on the channels of its own audio device. Music and sound effects are both just tracks.
#pragma once

#include <array>
#include <string>
#include <unordered_map>

#include "audio/AudioDevice.h"
#include "core/Enums.h"

namespace tork {

class Sound {
public:
    static constexpr int SLOT_COUNT = 57;
    static constexpr int CHANNEL_COUNT = 32;
    static constexpr const char* TRACK_LIST_PATH = "res/audio/data/tracklist.json";

    // The game's service, made on first use and destroyed at process exit.
    static Sound* getInstance();

    // A service of its own (audio components and scripts make these, tests too): a device with 32
    // channels and no tracks loaded.
    Sound();
    explicit Sound(audio::AudioOutput output);
    // A copy has a device and channels of its own and no tracks; it takes the play counter and
    // both volumes, so every device and sound is still released exactly once.
    Sound(const Sound& source);
    Sound& operator=(const Sound&) = delete;
    ~Sound();

    // Loads every track of the track list into its slot; problems are reported one line each and
    // the entry skipped. Always true.
    bool loadSounds();
    bool loadSounds(const std::string& trackListPath);

    // Plays the track's slot and returns a new handle (1 for the first play, then 2, ...), also
    // when the slot is empty and nothing is heard. A code that names no slot is reported and 0
    // returned. The new play is at full volume: the music volume is not applied to it.
    int playMusic(SOUND_ID id);
    // The play remembered under the handle; an unknown handle, or one whose play is over, does nothing.
    void stopMusic(int handle);
    void setPauseMusic(int handle, bool paused);
    // Stops every play and forgets every handle; the latest play of each track is still reached
    // by setMusicVolume and zeroMusicVolume.
    void stopAllMusic();
    // Keeps the value in 0 .. 1 (NaN is 0) and gives the latest play of every track that volume.
    void setMusicVolume(float volume);
    float getMusicVolume() const { return musicVolume; }
    // Silences the latest play of the track; the music volume is unchanged.
    void zeroMusicVolume(SOUND_ID id);
    // Frees the track: it plays nothing from now on.
    void releaseTrack(SOUND_ID id);

    // For tests and tools.
    int getPlayCounter() const { return playCounter; }
    float getMasterVolume() const { return masterVolume; }
    bool isTrackLoaded(int id) const;
    audio::ChannelHandle getChannelOfHandle(int handle) const;
    audio::ChannelHandle getChannelOfTrack(int id) const;
    const audio::AudioDevice& getDevice() const { return system; }

private:
    // Slot 34 has no track name, so it is never a track.
    static bool isTrackSlot(int id) { return id >= 0 && id < SLOT_COUNT && id != 34; }
    bool checkSlot(int id, const char* operation) const;

    int playCounter = 0;
    float masterVolume = 1.0f;
    float musicVolume = 0.5f;
    audio::AudioDevice system;
    std::array<audio::SoundHandle, SLOT_COUNT> sounds{};
    std::unordered_map<int, audio::ChannelHandle> channelsBySound;
    std::unordered_map<int, audio::ChannelHandle> channelsByHandle;
};

} // namespace tork

// The sound library under the audio service: sounds loaded from files, played on a fixed number of
// channels, paused, stopped, turned up or down and released. Built over SDL2_mixer; AudioDevice.cpp
// is the only file that includes SDL's audio or SDL_mixer.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct Mix_Chunk;

namespace tork {
namespace audio {

// A loaded sound. Id 0 is no sound; ids are never reused, so a released sound's handle stays dead.
struct SoundHandle {
    int id = 0;
    bool isEmpty() const { return id == 0; }
};

// One play on one channel of a device. Every play started on a channel gives it a new generation,
// so a handle kept from an earlier play stops reaching the channel once something else plays there.
struct ChannelHandle {
    int channel = -1;
    std::uint32_t generation = 0;
    bool isEmpty() const { return channel < 0; }
};

enum class AudioOutput {
    Mixer,     // the sound card through SDL_mixer; silent when no device can be opened
    Silent,    // nothing is heard and SDL is never touched; handles and channels behave as with Mixer
    Recording, // as Silent, and every call is written to a log (for tests)
};

class AudioDevice {
public:
    // Nothing is opened until init.
    explicit AudioDevice(AudioOutput output = AudioOutput::Mixer);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Takes channelCount channels that only this device plays on. Every device of the process shares
    // one SDL_mixer output, opened by the first (44.1 kHz, stereo); when it cannot be opened one line
    // goes to the error stream and the device stays silent. A second init does nothing.
    void init(int channelCount);
    // Frees every sound, stops and gives back the channels, and closes the output when this was the
    // last device using it. Later calls do nothing and return empty handles.
    void release();

    // Loads a whole file (any format SDL_mixer reads) to play once or to loop. A file that cannot be
    // opened or decoded is reported in one line on the error stream and gives an empty handle.
    SoundHandle createSound(const std::string& file, bool loop);
    // Stops every play of the sound and frees it; an empty or released handle does nothing.
    void releaseSound(SoundHandle sound);

    // Starts the sound at once, at full volume and not paused, on a free channel. With every channel
    // busy, the play started longest ago among those that do not loop is cut off for it; when all of
    // them loop, the new play is dropped. An empty sound, or no channel, gives an empty handle.
    ChannelHandle playSound(SoundHandle sound);
    // The following do nothing for an empty handle or one from an earlier play of its channel.
    void stop(ChannelHandle channel);
    void setPaused(ChannelHandle channel, bool paused);
    // volume: linear, 0 silent to 1 full; values outside are clamped, NaN is 0.
    void setVolume(ChannelHandle channel, float volume);

    // What a handle's play is doing now. A play that has ended, was stopped or was replaced on its
    // channel is neither playing nor paused; a replaced one also reads volume 0.
    bool isPlaying(ChannelHandle channel) const;
    bool isPaused(ChannelHandle channel) const;
    float getVolume(ChannelHandle channel) const;

    AudioOutput getOutput() const { return output; }
    // True when nothing reaches a sound card (Silent or Recording, or Mixer without a device).
    bool isSilent() const { return !mixerOpen; }
    bool isInitialised() const { return initialised; }
    int getChannelCount() const { return static_cast<int>(channels.size()); }
    int getSoundCount() const { return static_cast<int>(sounds.size()); }
    // Recording only: one line per call, for instance "playSound 2 -> 0#1" (channel#generation).
    const std::vector<std::string>& getCalls() const { return calls; }
    void clearCalls() { calls.clear(); }

private:
    struct LoadedSound {
        Mix_Chunk* chunk = nullptr; // only while the mixer is open
        bool loop = false;
        std::string file;
    };
    struct Channel {
        int mixerChannel = -1;
        std::uint32_t generation = 0;
        int sound = 0; // the sound of the current play, 0 when idle
        bool loop = false;
        bool playing = false; // started and not stopped (with the mixer, it may also have ended)
        bool paused = false;
        float volume = 1.0f;
        std::uint64_t startedAt = 0;
    };

    Channel* find(ChannelHandle handle);
    const Channel* find(ChannelHandle handle) const;
    bool isBusy(const Channel& channel) const;
    int chooseChannel() const;
    void halt(Channel& channel);
    void record(const std::string& line);

    AudioOutput output = AudioOutput::Mixer;
    bool initialised = false;
    bool released = false;
    bool mixerOpen = false; // this device holds a share of the SDL_mixer output
    int nextSoundId = 1;
    std::uint64_t playCount = 0;
    std::unordered_map<int, LoadedSound> sounds;
    std::vector<Channel> channels;
    std::vector<std::string> calls;
};

std::string toString(ChannelHandle channel);

} // namespace audio
} // namespace tork

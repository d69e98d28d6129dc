/*
 * Runs each audio device over one process-wide SDL_mixer output. The first device to open counts
 * itself into MixerShare and opens SDL audio and the mixer; later devices only add to the count,
 * and the last release closes it. Each device takes mixer channel numbers from the shared table
 * and maps its own Channel slots onto them, so its handles name slot indexes, not mixer channels.
 * Every play bumps its slot's generation, and find compares generations, so stale handles fall
 * through as no-ops. init must come before createSound and playSound, and release ends the device
 * for good.
 */
#include "audio/AudioDevice.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

#include "core/FileReader.h"

namespace tork {
namespace audio {

namespace {

// SDL_mixer has one output per process, while every audio service (the game's own, each audio
// component's, each one a script makes) has a device of its own. The devices share the output and
// each takes its own mixer channels, so one device never stops or turns down another's plays.
struct MixerShare {
    // How many devices hold the output; at 0 the mixer is closed and the next openMixer opens it.
    int users = 0;
    // Its size follows how many channels the mixer has allocated; true while some device holds
    // that number.
    std::vector<bool> taken; // by mixer channel number
};

// Function-local static: built on first use, whatever order the devices are created in.
MixerShare& mixerShare() {
    static MixerShare share;
    return share;
}

// SDL_WasInit(0) reports every subsystem still running; SDL is shut down only when none is left,
// so a subsystem opened elsewhere keeps SDL alive.
void quitSdlWhenUnused() {
    if (SDL_WasInit(0) == 0) SDL_Quit();
}

// Only the first user opens anything. On failure each step taken so far is undone in reverse,
// reason holds SDL's message and users stays 0, so the next device tries again.
bool openMixer(std::string& reason) {
    MixerShare& share = mixerShare();
    if (share.users > 0) {
        ++share.users;
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SDL_GetError();
        quitSdlWhenUnused();
        return false;
    }
    // The result is only the decoders that could be loaded; WAV needs none.
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC);
    // 44.1 kHz, the default sample format, 2 output channels and a 1024-sample buffer.
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        reason = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        quitSdlWhenUnused();
        return false;
    }
    // Channels are handed out by the devices, none by the mixer's own defaults.
    Mix_AllocateChannels(0);
    // The mixer marks a paused channel with the tick count of the pause, so a pause in SDL's very
    // first millisecond (tick 0) would not hold.
    while (SDL_GetTicks() == 0)
        SDL_Delay(1);
    // With the mixer just opened and its channel count set to 0, no channel number is taken yet.
    share.taken.clear();
    share.users = 1;
    return true;
}

void closeMixer() {
    MixerShare& share = mixerShare();
    // A close with no users does nothing; only the close that brings the count to 0 shuts the
    // output down.
    if (share.users <= 0 || --share.users > 0) return;
    Mix_AllocateChannels(0);
    share.taken.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    quitSdlWhenUnused();
}

// Fills the request first from numbers given back earlier, lowest first, then grows the mixer by
// the rest. Example: taken is [true, false, true] and 3 are wanted: 1 is reused, the mixer grows
// to 5, and the result is [1, 3, 4]. When the mixer allocates fewer than asked, the result is
// shorter than count.
std::vector<int> takeMixerChannels(int count) {
    MixerShare& share = mixerShare();
    std::vector<int> result;
    for (int i = 0; i < static_cast<int>(share.taken.size()) && static_cast<int>(result.size()) < count;
         ++i) {
        if (!share.taken[i]) result.push_back(i);
    }
    const int missing = count - static_cast<int>(result.size());
    if (missing > 0) {
        const int first = static_cast<int>(share.taken.size());
        const int total = Mix_AllocateChannels(first + missing);
        // max keeps the table from dropping numbers already handed out if the mixer reports fewer
        // than before.
        share.taken.resize(static_cast<size_t>(std::max(total, first)), false);
        for (int i = first; i < total; ++i)
            result.push_back(i);
    }
    for (int i : result)
        share.taken[static_cast<size_t>(i)] = true;
    return result;
}

void giveBackMixerChannel(int channel) {
    MixerShare& share = mixerShare();
    // An out-of-range number, such as -1 for a slot that got no mixer channel, is ignored. A
    // channel that is given back is halted, so its next owner starts on a silent one.
    if (channel < 0 || channel >= static_cast<int>(share.taken.size())) return;
    Mix_HaltChannel(channel);
    share.taken[static_cast<size_t>(channel)] = false;
}

int toMixerVolume(float volume) {
    // MIX_MAX_VOLUME is 128: 0.5 gives 64, and 0.3 gives lround(38.4) = 38.
    return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME));
}

float clampVolume(float volume) {
    // NaN is caught first, because std::clamp's comparisons would pass a NaN through unchanged.
    if (std::isnan(volume)) return 0.0f;
    return std::clamp(volume, 0.0f, 1.0f);
}

std::string formatVolume(float volume) {
    std::ostringstream out;
    // Default stream formatting, so the log shows 0.5 rather than 0.500000.
    out << volume;
    return out.str();
}

// The reason a file cannot be read, or empty when it can.
} // namespace

std::string toString(ChannelHandle channel) {
    if (channel.isEmpty()) return "none";
    return std::to_string(channel.channel) + "#" + std::to_string(channel.generation);
}

AudioDevice::AudioDevice(AudioOutput deviceOutput) : output(deviceOutput) {}

AudioDevice::~AudioDevice() {
    release();
}

void AudioDevice::init(int channelCount) {
    // The call is logged even when it is then ignored. Slots are made for every output, but only
    // Mixer asks for mixer channels; when the mixer cannot open, every slot keeps mixerChannel -1,
    // which all later mixer calls skip.
    record("init " + std::to_string(channelCount));
    if (initialised || released) return;
    initialised = true;
    // A negative count gives no slots, so every later play returns an empty handle.
    channels.resize(static_cast<size_t>(std::max(channelCount, 0)));
    if (output != AudioOutput::Mixer) return;
    std::string reason;
    if (!openMixer(reason)) {
        std::cerr << "Audio: cannot open a sound device, playing without sound: " << reason << std::endl;
        return;
    }
    mixerOpen = true;
    const std::vector<int> mixerChannels = takeMixerChannels(static_cast<int>(channels.size()));
    for (size_t i = 0; i < channels.size(); ++i) {
        // A slot beyond what the mixer could allocate keeps -1 and plays silently.
        channels[i].mixerChannel = i < mixerChannels.size() ? mixerChannels[i] : -1;
        // Full volume is set because a reused mixer channel would otherwise keep the level its
        // previous owner left.
        if (channels[i].mixerChannel >= 0) Mix_Volume(channels[i].mixerChannel, MIX_MAX_VOLUME);
    }
}

// Every slot is halted before any chunk is freed, so the mixer is not playing freed data. The
// channels then go back to the share and the output's count is dropped. initialised stays true, so
// released alone is what blocks a later init and createSound.
void AudioDevice::release() {
    if (!initialised || released) return;
    record("release");
    released = true;
    for (Channel& channel : channels)
        halt(channel);
    for (auto& entry : sounds) {
        if (entry.second.chunk != nullptr) Mix_FreeChunk(entry.second.chunk);
    }
    sounds.clear();
    if (mixerOpen) {
        for (const Channel& channel : channels)
            giveBackMixerChannel(channel.mixerChannel);
        mixerOpen = false;
        closeMixer();
    }
    channels.clear();
}

SoundHandle AudioDevice::createSound(const std::string& file, bool loop) {
    // Every outcome is logged, as "-> id" or "-> none".
    const std::string call = "createSound " + file + (loop ? " loop" : " once");
    if (!initialised || released) {
        record(call + " -> none");
        std::cerr << file << ": cannot load the sound: the audio device is not open" << std::endl;
        return {};
    }
    // Read here, not by SDL: only a regular file of a sane size, and never a FIFO that blocks.
    std::string bytes;
    std::string problem;
    if (!FileReader::read(file, FileReader::SOUND_LIMIT, bytes, problem)) {
        record(call + " -> none");
        std::cerr << file << ": cannot open the sound file: " << problem << std::endl;
        return {};
    }
    LoadedSound sound;
    sound.loop = loop;
    sound.file = file;
    // Without the mixer the file is still read, so a missing file fails the same way on every
    // output; only no chunk is made.
    if (mixerOpen) {
        // The chunk is decoded in full here, so the bytes may go once it is made.
        SDL_RWops* source = bytes.size() <= static_cast<std::size_t>(INT_MAX)
                                ? SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()))
                                : nullptr;
        // Passing 1 lets SDL_mixer close the memory source whether or not decoding succeeds.
        sound.chunk = source != nullptr ? Mix_LoadWAV_RW(source, 1) : nullptr;
        if (sound.chunk == nullptr) {
            record(call + " -> none");
            std::cerr << file << ": cannot load the sound: " << Mix_GetError() << std::endl;
            return {};
        }
    }
    // Ids start at 1 and only grow, keeping 0 for the empty handle.
    const int id = nextSoundId++;
    sounds.emplace(id, std::move(sound));
    record(call + " -> " + std::to_string(id));
    return SoundHandle{id};
}

void AudioDevice::releaseSound(SoundHandle sound) {
    record("releaseSound " + std::to_string(sound.id));
    const auto found = sounds.find(sound.id);
    if (found == sounds.end()) return;
    // Any slot still playing this sound is halted before its chunk is freed.
    for (Channel& channel : channels) {
        if (channel.sound == sound.id) halt(channel);
    }
    if (found->second.chunk != nullptr) Mix_FreeChunk(found->second.chunk);
    sounds.erase(found);
}

ChannelHandle AudioDevice::playSound(SoundHandle sound) {
    const std::string call = "playSound " + std::to_string(sound.id) + " -> ";
    const auto found = sounds.find(sound.id);
    // An unknown or empty sound skips chooseChannel. It gives an empty handle, as does a device
    // whose slots are all busy with looping plays.
    const int index = found == sounds.end() ? -1 : chooseChannel();
    if (index < 0) {
        record(call + "none");
        return {};
    }
    Channel& channel = channels[static_cast<size_t>(index)];
    // Cuts off whatever the chosen slot was playing; the generation bump that follows is what
    // makes that play's handle dead.
    halt(channel);
    ++channel.generation;
    channel.sound = sound.id;
    channel.loop = found->second.loop;
    channel.playing = true;
    channel.paused = false;
    // A channel keeps its volume between plays; a new play must not inherit a silenced one.
    channel.volume = 1.0f;
    // startedAt orders plays for chooseChannel's oldest-first pick.
    channel.startedAt = ++playCount;
    if (mixerOpen && channel.mixerChannel >= 0) {
        Mix_Volume(channel.mixerChannel, MIX_MAX_VOLUME);
        // -1 loops until halted, and 0 plays once.
        if (Mix_PlayChannel(channel.mixerChannel, found->second.chunk, channel.loop ? -1 : 0) < 0) {
            std::cerr << found->second.file << ": cannot play the sound: " << Mix_GetError() << std::endl;
            // The generation has already moved on, so earlier handles to this slot stay dead after
            // a failed start too.
            channel.playing = false;
            channel.sound = 0;
            record(call + "none");
            return {};
        }
        // Resumes in case the mixer still holds a pause on this channel, so the new play starts
        // audible and unpaused.
        if (Mix_Paused(channel.mixerChannel)) Mix_Resume(channel.mixerChannel);
    }
    const ChannelHandle handle{index, channel.generation};
    record(call + toString(handle));
    return handle;
}

void AudioDevice::stop(ChannelHandle handle) {
    record("stop " + toString(handle));
    if (Channel* channel = find(handle)) halt(*channel);
}

void AudioDevice::setPaused(ChannelHandle handle, bool paused) {
    record("setPaused " + toString(handle) + (paused ? " true" : " false"));
    Channel* channel = find(handle);
    // A halted slot has playing false and is left alone; a play that merely ran out in the mixer
    // still passes this check.
    if (channel == nullptr || !channel->playing) return;
    channel->paused = paused;
    if (mixerOpen && channel->mixerChannel >= 0) {
        if (paused)
            Mix_Pause(channel->mixerChannel);
        else
            Mix_Resume(channel->mixerChannel);
    }
}

void AudioDevice::setVolume(ChannelHandle handle, float volume) {
    record("setVolume " + toString(handle) + " " + formatVolume(volume));
    Channel* channel = find(handle);
    // There is no playing check: the level is stored even on an idle slot, and playSound resets it
    // at the next play.
    if (channel == nullptr) return;
    channel->volume = clampVolume(volume);
    if (mixerOpen && channel->mixerChannel >= 0)
        Mix_Volume(channel->mixerChannel, toMixerVolume(channel->volume));
}

bool AudioDevice::isPlaying(ChannelHandle handle) const {
    const Channel* channel = find(handle);
    return channel != nullptr && isBusy(*channel);
}

bool AudioDevice::isPaused(ChannelHandle handle) const {
    const Channel* channel = find(handle);
    if (channel == nullptr || !isBusy(*channel)) return false;
    // With a mixer channel, the mixer's own state is read, so the answer matches what is heard.
    if (mixerOpen && channel->mixerChannel >= 0) return Mix_Paused(channel->mixerChannel) != 0;
    return channel->paused;
}

float AudioDevice::getVolume(ChannelHandle handle) const {
    const Channel* channel = find(handle);
    if (channel == nullptr) return 0.0f;
    if (mixerOpen && channel->mixerChannel >= 0)
        return static_cast<float>(Mix_Volume(channel->mixerChannel, -1)) / MIX_MAX_VOLUME;
    return channel->volume;
}

AudioDevice::Channel* AudioDevice::find(ChannelHandle handle) {
    // Defers to the const overload, so the index and generation checks live in one place.
    return const_cast<Channel*>(static_cast<const AudioDevice*>(this)->find(handle));
}

const AudioDevice::Channel* AudioDevice::find(ChannelHandle handle) const {
    if (handle.channel < 0 || handle.channel >= static_cast<int>(channels.size())) return nullptr;
    const Channel& channel = channels[static_cast<size_t>(handle.channel)];
    // A handle reaches its slot only while the slot's generation still equals the one the handle
    // was made with.
    return channel.generation == handle.generation ? &channel : nullptr;
}

bool AudioDevice::isBusy(const Channel& channel) const {
    // playing means a play was started and not halted; with a mixer channel, Mix_Playing also
    // catches a one-shot play that has run out.
    if (!channel.playing) return false;
    // Only the mixer knows when a play that does not loop has reached its end.
    if (mixerOpen && channel.mixerChannel >= 0) return Mix_Playing(channel.mixerChannel) != 0;
    // With no mixer, a started play never ends by itself, so it counts as busy until it is
    // stopped.
    return true;
}

// The first slot that is not busy wins. Otherwise the non-looping play with the smallest startedAt
// is chosen, and -1 is returned when every busy slot loops. Example: slots with startedAt 5
// (looping), 3 and 7 give slot 1.
int AudioDevice::chooseChannel() const {
    int oldest = -1;
    for (size_t i = 0; i < channels.size(); ++i) {
        const Channel& channel = channels[i];
        if (!isBusy(channel)) return static_cast<int>(i);
        if (!channel.loop &&
            (oldest < 0 || channel.startedAt < channels[static_cast<size_t>(oldest)].startedAt))
            oldest = static_cast<int>(i);
    }
    return oldest;
}

void AudioDevice::halt(Channel& channel) {
    // The mixer is told to halt only a slot that is playing, so an idle slot's mixer channel is
    // left untouched. The generation is not changed here.
    if (mixerOpen && channel.mixerChannel >= 0 && channel.playing) Mix_HaltChannel(channel.mixerChannel);
    channel.playing = false;
    channel.paused = false;
    channel.sound = 0;
}

void AudioDevice::record(const std::string& line) {
    if (output == AudioOutput::Recording) calls.push_back(line);
}

} // namespace audio
} // namespace tork

/*
 * Wraps one audio device as a table of track slots. loadSounds fills the slots by name from a JSON
 * track list, and playMusic plays a slot and hands out an int handle. The other calls find that
 * play again by handle through channelsByHandle, or by track through channelsBySound, which keeps
 * each track's latest play for the volume calls. Each Sound opens its own device with 32 channels
 * when it is built. When it is destroyed, it releases every track and then the device.
 */
#include "audio/Sound.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <iostream>

#include "core/NameTables.h"
#include "entity/JsonFile.h"

namespace tork {

namespace {

// Unlike operator[], find tells an absent member (nullptr) apart from one that is present with a
// null value.
const Json::Value* findMember(const Json::Value& object, const char* key) {
    return object.find(key, key + std::strlen(key));
}

} // namespace

Sound* Sound::getInstance() {
    // Made on the first call and destroyed at process exit.
    static Sound instance;
    return &instance;
}

Sound::Sound() : Sound(audio::AudioOutput::Mixer) {}

Sound::Sound(audio::AudioOutput output) : system(output) {
    system.init(CHANNEL_COUNT);
}

// The source's device is not shared: a new one with the same output is opened, and its slots start
// empty.
Sound::Sound(const Sound& source)
    : playCounter(source.playCounter), masterVolume(source.masterVolume), musicVolume(source.musicVolume),
      system(source.system.getOutput()) {
    system.init(CHANNEL_COUNT);
}

Sound::~Sound() {
    // Tracks are released one by one and each slot emptied before the device itself is released.
    for (audio::SoundHandle& sound : sounds) {
        if (!sound.isEmpty()) system.releaseSound(sound);
        sound = {};
    }
    system.release();
}

bool Sound::loadSounds() {
    return loadSounds(TRACK_LIST_PATH);
}

bool Sound::loadSounds(const std::string& path) {
    std::cerr << "Loading sounds..." << std::endl;
    // A missing or unreadable file has been reported by the loader and gives null: no tracks.
    Json::Value root;
    // A file that cannot be loaded, or a root that is not an object, leaves every slot as it was
    // and still returns true.
    if (!loadJsonFile(path, root)) return true;
    if (!root.isObject()) {
        std::cerr << path << ": " << json::notAnObject(root) << "; no tracks loaded" << std::endl;
        return true;
    }
    // count starts at 0, and any value not above 0 loads nothing.
    int count = 0;
    json::readInt(root, "NumberOfTracks", count, path);
    if (count <= 0) return true;
    const Json::Value* tracks = findMember(root, "Tracks");
    if (tracks == nullptr || !tracks->isArray()) {
        std::cerr << path << ": member 'Tracks' is not an array; no tracks loaded" << std::endl;
        return true;
    }
    // The count, not the array, says how many entries are read; it cannot read past the end.
    if (static_cast<unsigned>(count) > tracks->size()) {
        std::cerr << path << ": 'NumberOfTracks' is " << count << " but 'Tracks' has " << tracks->size()
                  << " entries; reading " << tracks->size() << std::endl;
        count = static_cast<int>(tracks->size());
    }
    for (int i = 0; i < count; ++i) {
        const Json::Value& track = (*tracks)[static_cast<Json::ArrayIndex>(i)];
        const std::string where = path + ": track " + std::to_string(i);
        if (!track.isObject()) {
            std::cerr << where << ": not an object; skipped" << std::endl;
            continue;
        }
        const Json::Value* name = findMember(track, "id");
        const Json::Value* file = findMember(track, "filename");
        const Json::Value* loop = findMember(track, "loop");
        // The checks run in order and only the first one that fails is reported; a missing 'loop'
        // means the track plays once.
        const char* problem = nullptr;
        if (name == nullptr)
            problem = "no member 'id'";
        else if (!name->isString())
            problem = "member 'id' is not a string";
        else if (file == nullptr)
            problem = "no member 'filename'";
        else if (!file->isString())
            problem = "member 'filename' is not a string";
        else if (loop != nullptr && !loop->isBool())
            problem = "member 'loop' is not a boolean";
        if (problem != nullptr) {
            std::cerr << where << ": " << problem << "; skipped" << std::endl;
            continue;
        }
        // The 'id' string is looked up in the name table; a name not found there names no slot and
        // the entry is skipped.
        const auto slot = soundIdFromName().find(name->asString());
        if (slot == soundIdFromName().end()) {
            std::cerr << where << ": unknown id '" << name->asString() << "'; skipped" << std::endl;
            continue;
        }
        const int id = slot->second;
        // A later entry for the same track replaces the earlier one, which is freed, not leaked.
        if (!sounds[id].isEmpty()) releaseTrack(slot->second);
        // A file that fails to load gives an empty handle, so the slot stays empty.
        sounds[id] = system.createSound(file->asString(), loop != nullptr && loop->asBool());
    }
    return true;
}

int Sound::playMusic(SOUND_ID id) {
    if (!checkSlot(id, "playMusic")) return 0;
    // Handles run 1, 2, ... and wrap from INT_MAX back to 1, never reaching 0, which stands for a
    // rejected code.
    const int handle = playCounter == INT_MAX ? 1 : playCounter + 1;
    playCounter = handle;
    // An empty slot plays nothing, but the call still uses up a handle.
    const audio::ChannelHandle channel = system.playSound(sounds[id]);
    // An empty slot, or no free channel, gives an empty channel. The handle is then stored
    // nowhere, so stop and pause on it do nothing.
    if (!channel.isEmpty()) {
        channelsByHandle[handle] = channel;
        channelsBySound[id] = channel;
    }
    return handle;
}

void Sound::stopMusic(int handle) {
    const auto found = channelsByHandle.find(handle);
    if (found != channelsByHandle.end()) system.stop(found->second);
}

void Sound::setPauseMusic(int handle, bool paused) {
    const auto found = channelsByHandle.find(handle);
    if (found != channelsByHandle.end()) system.setPaused(found->second, paused);
}

void Sound::stopAllMusic() {
    for (const auto& entry : channelsByHandle)
        system.stop(entry.second);
    channelsByHandle.clear();
}

void Sound::setMusicVolume(float volume) {
    // Example: 1.7 becomes 1 and -0.2 becomes 0. Each stored play then gets musicVolume times
    // masterVolume; the device ignores a stored play whose channel has since been reused.
    musicVolume = std::isnan(volume) ? 0.0f : std::fmin(std::fmax(volume, 0.0f), 1.0f);
    for (const auto& entry : channelsBySound)
        system.setVolume(entry.second, musicVolume * masterVolume);
}

void Sound::zeroMusicVolume(SOUND_ID id) {
    if (!checkSlot(id, "zeroMusicVolume")) return;
    const auto found = channelsBySound.find(id);
    if (found != channelsBySound.end()) system.setVolume(found->second, 0.0f);
}

void Sound::releaseTrack(SOUND_ID id) {
    if (!checkSlot(id, "releaseTrack")) return;
    // An empty slot is left alone, so a second release of the same track does nothing.
    if (sounds[id].isEmpty()) return;
    system.releaseSound(sounds[id]);
    sounds[id] = {};
    // The track's latest play is forgotten, so the volume calls no longer reach it.
    channelsBySound.erase(id);
}

bool Sound::isTrackLoaded(int id) const {
    // isTrackSlot runs first, so the cast index is in range.
    return isTrackSlot(id) && !sounds[static_cast<size_t>(id)].isEmpty();
}

audio::ChannelHandle Sound::getChannelOfHandle(int handle) const {
    const auto found = channelsByHandle.find(handle);
    return found == channelsByHandle.end() ? audio::ChannelHandle{} : found->second;
}

audio::ChannelHandle Sound::getChannelOfTrack(int id) const {
    const auto found = channelsBySound.find(id);
    return found == channelsBySound.end() ? audio::ChannelHandle{} : found->second;
}

bool Sound::checkSlot(int id, const char* operation) const {
    if (isTrackSlot(id)) return true;
    std::cerr << "Sound: " << id << " is not a track code; " << operation << " ignored" << std::endl;
    return false;
}

} // namespace tork

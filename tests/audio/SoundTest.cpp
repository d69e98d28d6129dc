/*
 * Tests the Sound service, which reads a JSON track list into slots indexed by SOUND_ID, plays
 * tracks on an AudioDevice it owns and hands out play handles counted from 1. Most tests use a
 * recording device so that every request can be read back from its call log, and loading captures
 * the output streams so reports can be compared line by line. Each play handle maps to the
 * ChannelHandle of its play, and each track remembers its latest play, which setMusicVolume and
 * zeroMusicVolume act on. The last test loads the game's own track list on SDL's dummy driver.
 */
#include "audio/Sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "audio/AudioTestSupport.h"
#include "support/TempDir.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;
using tork::Sound;
using tork::audio::AudioOutput;
using tork::audio::ChannelHandle;
using tork::test::splitLines;

namespace {

// The macro gives the source tree as a string literal, so every track entry points at a file that
// exists wherever the test runs.
const std::string BEEP = QUILLISK_SOURCE_DIR "/tests/data/audio/beep.wav";

// Loads a track list, returning what went to the error stream as lines ("Loading sounds..." first).
std::vector<std::string> load(Sound& sound, const std::string& path) {
    // Stdout is captured only to keep it out of the test output and is thrown away; both captures
    // start before loadSounds and are read after it.
    CaptureStdout();
    CaptureStderr();
    sound.loadSounds(path);
    GetCapturedStdout();
    return splitLines(GetCapturedStderr());
}

// Builds one Tracks entry for the beep file; loop defaults to false, so track("sound_UI_click") is
// a one-shot entry, and callers join entries with commas.
std::string track(const std::string& id, bool loop = false) {
    return R"({"filename": ")" + BEEP + R"(", "id": ")" + id + R"(", "loop": )" + (loop ? "true" : "false") +
           "}";
}

// rfind from position 0 matches only at the start of a line, so "playSound 2 -> " counts a line
// such as "playSound 2 -> 0#1".
int count(const std::vector<std::string>& calls, const std::string& prefix) {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

// A service on a recording device with a few tracks loaded.
class SoundService : public ::testing::Test {
protected:
    // Three tracks: a looping main-menu track and two one-shots, all the same beep file.
    void SetUp() override {
        const std::string list = dir.write(
            "tracks.json", R"({"NumberOfTracks": 3, "Tracks": [)" + track("sound_OST_mainmenu", true) + "," +
                               track("sound_UI_click") + "," + track("sound_INGAME_bounce") + "]}");
        load(sound, list);
        // ASSERT ends the test at once if the list did not load, so no later check runs on empty
        // slots.
        ASSERT_TRUE(sound.isTrackLoaded(tork::sound_OST_mainmenu));
    }
    const tork::audio::AudioDevice& device() const { return sound.getDevice(); }
    ChannelHandle channelOf(int handle) const { return sound.getChannelOfHandle(handle); }

    tork::test::TempDir dir;
    Sound sound{AudioOutput::Recording};
};

// The constructor initialises the device with 32 channels at once; master volume starts at 1,
// music volume at 0.5, and every slot up to SLOT_COUNT starts empty.
TEST(Sound, StartsWithItsOwnDeviceAndTheGivenVolumes) {
    Sound sound(AudioOutput::Recording);
    EXPECT_EQ(0, sound.getPlayCounter());
    EXPECT_FLOAT_EQ(1.0f, sound.getMasterVolume());
    EXPECT_FLOAT_EQ(0.5f, sound.getMusicVolume());
    EXPECT_EQ(std::vector<std::string>{"init 32"}, sound.getDevice().getCalls());
    for (int id = 0; id < Sound::SLOT_COUNT; ++id)
        EXPECT_FALSE(sound.isTrackLoaded(id)) << id;
}

// The list path is relative, so the working directory moves to the source tree first, and reports
// quote the path as given. An entry with an unknown id is skipped with its index, and
// sound_UI_denied's file is missing; only sound_UI_click loads.
TEST(Sound, FixtureTrackListLoadsTheGoodEntryAndReportsTheOthers) {
    std::filesystem::current_path(QUILLISK_SOURCE_DIR);
    Sound sound(AudioOutput::Recording);
    const std::vector<std::string> expected = {
        "Loading sounds...",
        "tests/data/audio/tracklist.json: track 1: unknown id 'sound_UI_nonsense'; skipped",
        "tests/data/audio/missing.wav: cannot open the sound file: No such file or directory",
    };
    EXPECT_EQ(expected, load(sound, "tests/data/audio/tracklist.json"));
    EXPECT_TRUE(sound.isTrackLoaded(tork::sound_UI_click));
    EXPECT_FALSE(sound.isTrackLoaded(tork::sound_UI_denied));
    EXPECT_EQ(1, sound.getDevice().getSoundCount());

    // The missing file's slot plays nothing, though the call still takes a handle.
    EXPECT_EQ(1, sound.playMusic(tork::sound_UI_denied));
    EXPECT_TRUE(sound.getChannelOfHandle(1).isEmpty());
    EXPECT_EQ(0, count(sound.getDevice().getCalls(), "playSound 1"));
}

// Each case writes a list, loads it into a fresh Sound and checks the reports in order, the loaded
// slots and the device's sound count. NumberOfTracks limits how many entries are read: 0 reads
// none, 1 with two entries reads the first, and 4 with one entry warns and reads the one there.
TEST(Sound, TrackListProblemsAreReportedOneLineEachAndSkipped) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string>
            reports; // each follows "<path>: " (or is a whole line when it starts with '/')
        std::vector<int> loaded;
    };
    const std::string click = track("sound_UI_click");
    // Problems with the whole document load nothing, while a bad entry is skipped by its index and
    // the rest still load, as the "bad entries" case shows with the click at the end.
    const Case cases[] = {
        {"zero tracks", R"({"NumberOfTracks": 0, "Tracks": [)" + click + "]}", {}, {}},
        {"count limits the entries",
         R"({"NumberOfTracks": 1, "Tracks": [)" + click + "," + track("sound_UI_good") + "]}",
         {},
         {tork::sound_UI_click}},
        {"not valid JSON", R"({"NumberOfTracks": 1, "Tracks": [)", {"not valid JSON: "}, {}},
        {"not an object", "[" + click + "]", {"not a JSON object; no tracks loaded"}, {}},
        {"null", "null", {"holds null, not a JSON object; no tracks loaded"}, {}},
        {"count not a number",
         R"({"NumberOfTracks": "one", "Tracks": [)" + click + "]}",
         {"member 'NumberOfTracks' is not an integer"},
         {}},
        {"tracks not an array",
         R"({"NumberOfTracks": 1, "Tracks": )" + click + "}",
         {"member 'Tracks' is not an array; no tracks loaded"},
         {}},
        {"count past the end",
         R"({"NumberOfTracks": 4, "Tracks": [)" + click + "]}",
         {"'NumberOfTracks' is 4 but 'Tracks' has 1 entries; reading 1"},
         {tork::sound_UI_click}},
        {"bad entries",
         R"({"NumberOfTracks": 7, "Tracks": [7, {"id": 9, "filename": "a.wav"}, {"id": "sound_UI_good"},
             {"id": "sound_UI_good", "filename": ")" +
             BEEP + R"(", "loop": "yes"}, {"filename": "a.wav", "loop": true},
             {"id": "sound_UI_great", "filename": ["a.wav"]}, )" +
             click + "]}",
         {"track 0: not an object; skipped", "track 1: member 'id' is not a string; skipped",
          "track 2: no member 'filename'; skipped", "track 3: member 'loop' is not a boolean; skipped",
          "track 4: no member 'id'; skipped", "track 5: member 'filename' is not a string; skipped"},
         {tork::sound_UI_click}},
        {"no loop member plays once",
         R"({"NumberOfTracks": 1, "Tracks": [{"id": "sound_UI_good", "filename": ")" + BEEP + R"("}]})",
         {},
         {tork::sound_UI_good}},
    };
    tork::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("tracks.json", c.text);
        Sound sound(AudioOutput::Recording);
        const std::vector<std::string> lines = load(sound, path);
        // The extra line is the "Loading sounds..." header; ASSERT stops the case before lines[i +
        // 1] could be read past the end.
        ASSERT_EQ(c.reports.size() + 1, lines.size()) << testing::PrintToString(lines);
        EXPECT_EQ("Loading sounds...", lines[0]);
        for (size_t i = 0; i < c.reports.size(); ++i)
            EXPECT_EQ(0u, lines[i + 1].find(path + ": " + c.reports[i])) << lines[i + 1];
        std::vector<int> loaded;
        for (int id = 0; id < Sound::SLOT_COUNT; ++id) {
            if (sound.isTrackLoaded(id)) loaded.push_back(id);
        }
        EXPECT_EQ(c.loaded, loaded);
        // The sound count must equal the loaded slots, so a skipped entry must not leave a sound
        // on the device.
        EXPECT_EQ(static_cast<int>(c.loaded.size()), sound.getDevice().getSoundCount());
    }
}

// A missing list file gives nothing beyond the header, whereas a missing sound file named in a
// list is reported.
TEST(Sound, MissingTrackListLoadsNothing) {
    tork::test::TempDir dir;
    Sound sound(AudioOutput::Recording);
    EXPECT_EQ(std::vector<std::string>{"Loading sounds..."}, load(sound, dir.file("none.json")));
    EXPECT_EQ(0, sound.getDevice().getSoundCount());
}

// Two entries for sound_UI_click: the one-shot is created as sound 1, then the loop is created as
// sound 2 and sound 1 is released, so one sound remains and playMusic plays sound 2.
TEST(Sound, LaterEntryForATrackReplacesAndFreesTheEarlierOne) {
    tork::test::TempDir dir;
    Sound sound(AudioOutput::Recording);
    const std::string path =
        dir.write("tracks.json", R"({"NumberOfTracks": 2, "Tracks": [)" + track("sound_UI_click") + "," +
                                     track("sound_UI_click", true) + "]}");
    load(sound, path);
    EXPECT_EQ(1, sound.getDevice().getSoundCount());
    EXPECT_EQ(1, count(sound.getDevice().getCalls(), "createSound " + BEEP + " once -> 1"));
    EXPECT_EQ(1, count(sound.getDevice().getCalls(), "createSound " + BEEP + " loop -> 2"));
    EXPECT_EQ(1, count(sound.getDevice().getCalls(), "releaseSound 1"));
    const int handle = sound.playMusic(tork::sound_UI_click);
    EXPECT_EQ(1, count(sound.getDevice().getCalls(), "playSound 2 -> "));
    EXPECT_TRUE(sound.getDevice().isPlaying(sound.getChannelOfHandle(handle)));
}

// Each handle is the play counter after its play, 1 then 2; handle 7 was never given out, so
// stopping or pausing it must add no call to the log.
TEST_F(SoundService, HandlesCountPlaysAndStopReachesExactlyThatPlay) {
    const int first = sound.playMusic(tork::sound_OST_mainmenu);
    const int second = sound.playMusic(tork::sound_OST_mainmenu);
    EXPECT_EQ(1, first);
    EXPECT_EQ(2, second);
    EXPECT_EQ(2, sound.getPlayCounter());

    sound.stopMusic(first);
    EXPECT_FALSE(device().isPlaying(channelOf(first)));
    EXPECT_TRUE(device().isPlaying(channelOf(second)));

    const size_t calls = device().getCalls().size();
    sound.stopMusic(7);
    sound.setPauseMusic(7, true);
    EXPECT_EQ(calls, device().getCalls().size()) << "a handle without a play reaches nothing";

    sound.setPauseMusic(second, true);
    EXPECT_TRUE(device().isPaused(channelOf(second)));
    sound.setPauseMusic(second, false);
    EXPECT_FALSE(device().isPaused(channelOf(second)));
}

// Stopping the first play frees its channel, so the click lands on the same one; the old handle
// keeps the old generation, so it must neither stop nor pause the click.
TEST_F(SoundService, StaleHandleNeverTouchesALaterPlayOnTheSameChannel) {
    const int first = sound.playMusic(tork::sound_OST_mainmenu);
    sound.stopMusic(first);
    const int second = sound.playMusic(tork::sound_UI_click);
    ASSERT_EQ(channelOf(first).channel, channelOf(second).channel);

    sound.stopMusic(first);
    sound.setPauseMusic(first, true);
    EXPECT_TRUE(device().isPlaying(channelOf(second)));
    EXPECT_FALSE(device().isPaused(channelOf(second)));
}

// stopAllMusic stops both plays and drops every handle mapping, so a later stopMusic on an old
// handle logs nothing, yet each track still remembers its latest ChannelHandle.
TEST_F(SoundService, StopAllForgetsHandlesButVolumeStillReachesEachTracksLatestPlay) {
    const int music = sound.playMusic(tork::sound_OST_mainmenu);
    const int click = sound.playMusic(tork::sound_UI_click);
    const ChannelHandle musicChannel = channelOf(music);
    const ChannelHandle clickChannel = channelOf(click);
    sound.stopAllMusic();
    EXPECT_FALSE(device().isPlaying(musicChannel));
    EXPECT_FALSE(device().isPlaying(clickChannel));
    EXPECT_TRUE(channelOf(music).isEmpty());

    const size_t before = device().getCalls().size();
    sound.stopMusic(music);
    EXPECT_EQ(before, device().getCalls().size());

    sound.setMusicVolume(0.75f);
    // The log is sliced at its size before the volume change, so exactly the two setVolume calls
    // it made are counted, one per track.
    const std::vector<std::string> calls(device().getCalls().begin() + static_cast<long>(before),
                                         device().getCalls().end());
    EXPECT_EQ(2u, calls.size());
    EXPECT_EQ(1, count(calls, "setVolume " + tork::audio::toString(musicChannel) + " 0.75"));
    EXPECT_EQ(1, count(calls, "setVolume " + tork::audio::toString(clickChannel) + " 0.75"));
}

// Music volume is clamped like the device's, so 1.5 is kept as 1, and -2 and NaN as 0; each kept
// value is sent to the track's latest play, so the channel reads the same number back.
TEST_F(SoundService, MusicVolumeIsKeptInRangeAndAppliedToTheLatestPlays) {
    const int handle = sound.playMusic(tork::sound_OST_mainmenu);
    const struct {
        float given;
        float kept;
    } cases[] = {{1.5f, 1.0f},
                 {-2.0f, 0.0f},
                 {0.25f, 0.25f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                 {1.0f, 1.0f}};
    for (const auto& c : cases) {
        sound.setMusicVolume(c.given);
        EXPECT_FLOAT_EQ(c.kept, sound.getMusicVolume()) << c.given;
        EXPECT_FLOAT_EQ(c.kept, device().getVolume(channelOf(handle))) << c.given;
    }
}

// The stored music volume stays 0.2 but is not applied to a new play, which starts at 1.
TEST_F(SoundService, NewPlayStartsAtFullVolumeWhateverTheMusicVolume) {
    sound.setMusicVolume(0.2f);
    const int first = sound.playMusic(tork::sound_OST_mainmenu);
    EXPECT_FLOAT_EQ(1.0f, device().getVolume(channelOf(first)));
    EXPECT_FLOAT_EQ(0.2f, sound.getMusicVolume());

    // Also on a channel whose earlier play was silenced.
    sound.zeroMusicVolume(tork::sound_OST_mainmenu);
    // zeroMusicVolume set this channel to 0 before the stop, so the device must reset the reused
    // channel on the new play.
    sound.stopMusic(first);
    const int second = sound.playMusic(tork::sound_OST_mainmenu);
    ASSERT_EQ(channelOf(first).channel, channelOf(second).channel);
    EXPECT_FLOAT_EQ(1.0f, device().getVolume(channelOf(second)));
}

// Only the track's latest play is silenced, so the first click keeps full volume and the second
// drops to 0; the other track and the stored music volume are untouched.
TEST_F(SoundService, ZeroVolumeSilencesOnlyTheLatestPlayOfTheTrack) {
    const int first = sound.playMusic(tork::sound_UI_click);
    const int second = sound.playMusic(tork::sound_UI_click);
    const int other = sound.playMusic(tork::sound_OST_mainmenu);
    sound.zeroMusicVolume(tork::sound_UI_click);
    EXPECT_FLOAT_EQ(1.0f, device().getVolume(channelOf(first)));
    EXPECT_FLOAT_EQ(0.0f, device().getVolume(channelOf(second)));
    EXPECT_FLOAT_EQ(1.0f, device().getVolume(channelOf(other)));
    EXPECT_FLOAT_EQ(0.5f, sound.getMusicVolume());

    const size_t before = device().getCalls().size();
    // A track that was never played has no latest play, so nothing reaches the device.
    sound.zeroMusicVolume(tork::sound_UI_good); // never played
    EXPECT_EQ(before, device().getCalls().size());
}

// releaseTrack stops the track's play, frees its sound and forgets its channel; playing the empty
// slot afterwards still takes handle 2 but gets no channel.
TEST_F(SoundService, ReleasedTrackStopsAndPlaysNothingMore) {
    const int handle = sound.playMusic(tork::sound_OST_mainmenu);
    const ChannelHandle channel = channelOf(handle);
    sound.releaseTrack(tork::sound_OST_mainmenu);
    EXPECT_FALSE(sound.isTrackLoaded(tork::sound_OST_mainmenu));
    EXPECT_FALSE(device().isPlaying(channel));
    EXPECT_TRUE(sound.getChannelOfTrack(tork::sound_OST_mainmenu).isEmpty());

    EXPECT_EQ(2, sound.playMusic(tork::sound_OST_mainmenu));
    EXPECT_TRUE(channelOf(2).isEmpty());
    const size_t before = device().getCalls().size();
    sound.releaseTrack(tork::sound_OST_mainmenu);
    EXPECT_EQ(before, device().getCalls().size()) << "an empty slot is released once only";
}

// Codes that are negative or large are rejected before any slot is touched: each call writes one
// line naming the code and the method, playMusic returns 0 without taking a handle, and the device
// sees no call.
TEST_F(SoundService, CodeOutsideTheTableIsIgnoredWithOneLine) {
    const size_t before = device().getCalls().size();
    for (const int code : {-1, 34, 57, 1000, std::numeric_limits<int>::min()}) {
        const auto id = static_cast<tork::SOUND_ID>(code);
        CaptureStderr();
        EXPECT_EQ(0, sound.playMusic(id));
        sound.zeroMusicVolume(id);
        sound.releaseTrack(id);
        const std::vector<std::string> lines = splitLines(GetCapturedStderr());
        const std::string code_ = std::to_string(code);
        const std::vector<std::string> expected = {
            "Sound: " + code_ + " is not a track code; playMusic ignored",
            "Sound: " + code_ + " is not a track code; zeroMusicVolume ignored",
            "Sound: " + code_ + " is not a track code; releaseTrack ignored",
        };
        EXPECT_EQ(expected, lines);
        EXPECT_FALSE(sound.isTrackLoaded(code));
    }
    EXPECT_EQ(0, sound.getPlayCounter());
    EXPECT_EQ(before, device().getCalls().size());
}

// The copy gets a fresh device initialised with 32 channels and only the counter and the volumes,
// so it has no tracks and no handle map, while the original's play keeps running.
TEST_F(SoundService, CopyHasItsOwnDeviceAndNoTracksButTheCounterAndVolumes) {
    sound.playMusic(tork::sound_UI_click);
    sound.setMusicVolume(0.3f);
    const Sound copy(sound);
    EXPECT_EQ(1, copy.getPlayCounter());
    EXPECT_FLOAT_EQ(0.3f, copy.getMusicVolume());
    EXPECT_FLOAT_EQ(1.0f, copy.getMasterVolume());
    EXPECT_EQ(std::vector<std::string>{"init 32"}, copy.getDevice().getCalls());
    EXPECT_FALSE(copy.isTrackLoaded(tork::sound_UI_click));
    EXPECT_TRUE(copy.getChannelOfHandle(1).isEmpty());
    EXPECT_TRUE(device().isPlaying(channelOf(1)));
}

// The game's own track list on the real mixer (SDL's dummy driver): every sample decodes.
TEST(SoundMixer, SampleTrackListLoadsAndPlays) {
    // The dummy driver is in place before the Sound is built because the constructor initialises
    // the device, and the working directory moves so the list path and its sound files resolve
    // from the source tree.
    const auto driver = tork::test::dummyAudioDriver();
    std::filesystem::current_path(QUILLISK_SOURCE_DIR);
    Sound sound;
    ASSERT_FALSE(sound.getDevice().isSilent());
    EXPECT_EQ(std::vector<std::string>{"Loading sounds..."}, load(sound, Sound::TRACK_LIST_PATH));
    // Four sounds, one for each track checked below, and no report beyond the header.
    EXPECT_EQ(4, sound.getDevice().getSoundCount());
    for (const tork::SOUND_ID id : {tork::sound_OST_mainmenu, tork::sound_UI_click,
                                    tork::sound_INGAME_hammersmash, tork::sound_INGAME_droppinglure})
        EXPECT_TRUE(sound.isTrackLoaded(id)) << id;

    const int music = sound.playMusic(tork::sound_OST_mainmenu);
    EXPECT_TRUE(sound.getDevice().isPlaying(sound.getChannelOfHandle(music)));
    sound.setMusicVolume(0.5f);
    EXPECT_FLOAT_EQ(0.5f, sound.getDevice().getVolume(sound.getChannelOfHandle(music)));
    // stopAllMusic drops the handle map, so the track's remembered channel is what shows the music
    // stopped.
    sound.stopAllMusic();
    EXPECT_FALSE(sound.getDevice().isPlaying(sound.getChannelOfTrack(tork::sound_OST_mainmenu)));
}

} // namespace

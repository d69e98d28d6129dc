/*
 * Tests AudioDevice, which hands out numbered SoundHandles for loaded files and ChannelHandles of
 * channel and generation for plays. The recording output logs each call as a line and keeps the
 * same channel bookkeeping without timing, so most tests drive it directly. The tests on SDL's
 * dummy driver repeat the key checks on the real mixer, using a looping sound so that no play ends
 * while it is checked. Every test calls init before creating sounds. The tests expect release to
 * end all plays and a later init to leave the device with no channels.
 */
#include "audio/AudioDevice.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "audio/AudioTestSupport.h"
#include "support/TempDir.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using tork::audio::AudioDevice;
using tork::audio::AudioOutput;
using tork::audio::ChannelHandle;
using tork::audio::SoundHandle;
using tork::test::splitLines;

namespace {

// The macro gives the source tree as a string literal, so the path holds wherever the test binary
// runs; one beep file serves both as a one-shot and as a loop.
const std::string BEEP = QUILLISK_SOURCE_DIR "/tests/data/audio/beep.wav";

// The bookkeeping is the same with and without a sound card; the recording device shows it
// without timing, and its log shows what was asked of it.
class RecordingDevice : public ::testing::Test {
protected:
    // Two channels make the device full after two plays, which the cut-off test needs; the sounds
    // get ids 1 and 2 in creation order, as the expected log shows, and clearCalls empties the log
    // so each test sees only its own calls.
    void SetUp() override {
        device.init(2);
        once = device.createSound(BEEP, false);
        looping = device.createSound(BEEP, true);
        device.clearCalls();
    }
    AudioDevice device{AudioOutput::Recording};
    SoundHandle once;
    SoundHandle looping;
};

// A channel handle prints as channel#generation, so the first play on channel 0 logs as 0#1;
// setVolume prints the float as given and setPaused prints true or false.
TEST_F(RecordingDevice, LogsEveryCallWithTheHandlesItGave) {
    const ChannelHandle first = device.playSound(once);
    device.setVolume(first, 0.25f);
    device.setPaused(first, true);
    device.stop(first);
    // An empty SoundHandle still logs a call, but its result prints as none and no channel is
    // taken.
    device.playSound(SoundHandle{});
    device.releaseSound(looping);
    device.release();
    const std::vector<std::string> expected = {
        "playSound 1 -> 0#1",
        "setVolume 0#1 0.25",
        "setPaused 0#1 true",
        "stop 0#1",
        "playSound 0 -> none",
        "releaseSound 2",
        "release",
    };
    EXPECT_EQ(expected, device.getCalls());
    EXPECT_TRUE(device.isSilent());
}

// Stopping frees channel 0, so the next play reuses it under a new generation; every call with the
// old handle must then miss, and this generation check keeps one play's handle from changing
// another.
TEST_F(RecordingDevice, StaleHandleNeverReachesALaterPlayOnItsChannel) {
    const ChannelHandle first = device.playSound(looping);
    device.stop(first);
    const ChannelHandle second = device.playSound(looping);
    ASSERT_EQ(first.channel, second.channel);
    ASSERT_NE(first.generation, second.generation);

    device.setVolume(first, 0.0f);
    device.setPaused(first, true);
    device.stop(first);
    EXPECT_TRUE(device.isPlaying(second));
    EXPECT_FALSE(device.isPaused(second));
    EXPECT_FLOAT_EQ(1.0f, device.getVolume(second));
    EXPECT_FALSE(device.isPlaying(first));
    // A stale handle reads as not playing with volume 0; it does not report the channel's current
    // play.
    EXPECT_FLOAT_EQ(0.0f, device.getVolume(first));

    // Handles that never came from this device reach nothing either.
    for (const ChannelHandle stranger : {ChannelHandle{}, ChannelHandle{5, 1}, ChannelHandle{-3, 1}}) {
        // These are the default handle, channel 5 beyond the two channels, and a negative channel.
        device.stop(stranger);
        EXPECT_FALSE(device.isPlaying(stranger));
    }
    EXPECT_TRUE(device.isPlaying(second));
}

// The old play was silenced and paused on the same channel, so the device must reset both when the
// channel is reused.
TEST_F(RecordingDevice, NewPlayStartsAtFullVolumeAndUnpaused) {
    const ChannelHandle first = device.playSound(once);
    device.setVolume(first, 0.0f);
    device.setPaused(first, true);
    device.stop(first);
    const ChannelHandle second = device.playSound(once);
    ASSERT_EQ(first.channel, second.channel);
    EXPECT_FLOAT_EQ(1.0f, device.getVolume(second));
    EXPECT_FALSE(device.isPaused(second));
}

// Volumes above 1 become 1, negatives and NaN become 0: 1.5 reads back as 1.0, -2 as 0.0.
TEST_F(RecordingDevice, VolumeIsKeptBetweenSilentAndFull) {
    const ChannelHandle channel = device.playSound(looping);
    const struct {
        float given;
        float kept;
    } cases[] = {{0.5f, 0.5f}, {1.5f, 1.0f}, {-2.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases) {
        device.setVolume(channel, c.given);
        EXPECT_FLOAT_EQ(c.kept, device.getVolume(channel)) << c.given;
    }
}

// The loop takes channel 0 and the first one-shot channel 1; the third play finds no free channel
// and takes over the oldest one-shot's channel, ending effect while the loop plays on.
TEST_F(RecordingDevice, FullDeviceCutsOffTheOldestOneShotButNeverALoop) {
    const ChannelHandle music = device.playSound(looping);
    const ChannelHandle effect = device.playSound(once);
    const ChannelHandle next = device.playSound(once);
    EXPECT_EQ(effect.channel, next.channel);
    EXPECT_FALSE(device.isPlaying(effect));
    EXPECT_TRUE(device.isPlaying(next));
    EXPECT_TRUE(device.isPlaying(music));

    device.stop(next);
    // A second loop now fills channel 1, so both channels loop and the next one-shot has nowhere
    // to go.
    device.playSound(looping);
    EXPECT_TRUE(device.playSound(once).isEmpty()) << "every channel loops: the play is dropped";
    EXPECT_TRUE(device.isPlaying(music));
}

// Releasing sound 1 stops only its play; the released id then plays nothing and a second release
// is ignored. The next sound gets id 3, and the count of 2 is the loop plus the new sound.
TEST_F(RecordingDevice, ReleasedSoundStopsItsPlaysAndItsIdIsNotReused) {
    const ChannelHandle a = device.playSound(once);
    const ChannelHandle b = device.playSound(looping);
    device.releaseSound(once);
    EXPECT_FALSE(device.isPlaying(a));
    EXPECT_TRUE(device.isPlaying(b));
    EXPECT_TRUE(device.playSound(once).isEmpty());
    device.releaseSound(once); // twice: nothing
    EXPECT_EQ(3, device.createSound(BEEP, false).id);
    EXPECT_EQ(2, device.getSoundCount());
}

// Each path that is not a regular file gives one stderr line with the path and the reason, an
// empty handle and no entry in the sound count; the FIFO case matters because opening a FIFO for
// reading blocks until a writer appears.
TEST(AudioDevice, UnreadableFileIsReportedInOneLineAndGivesNoSound) {
    tork::test::TempDir dir;
    const std::string fifo = dir.file("pipe.wav");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    AudioDevice device(AudioOutput::Recording);
    device.init(4);
    const struct {
        std::string file;
        std::string line;
    } cases[] = {
        {dir.file("missing.wav"),
         dir.file("missing.wav") + ": cannot open the sound file: No such file or directory"},
        {dir.path, dir.path + ": cannot open the sound file: a folder, not a regular file"},
        {fifo, fifo + ": cannot open the sound file: a FIFO, not a regular file"},
        {"/dev/zero", "/dev/zero: cannot open the sound file: a character device, not a regular file"},
    };
    for (const auto& c : cases) {
        CaptureStderr();
        const SoundHandle sound = device.createSound(c.file, false);
        EXPECT_EQ(std::vector<std::string>{c.line}, splitLines(GetCapturedStderr()));
        EXPECT_TRUE(sound.isEmpty());
        EXPECT_TRUE(device.playSound(sound).isEmpty());
    }
    EXPECT_EQ(0, device.getSoundCount());
}

// Silent output keeps the same bookkeeping with no log; before init, createSound fails with a
// single error line.
TEST(AudioDevice, DoesNothingBeforeInitOrAfterRelease) {
    AudioDevice device(AudioOutput::Silent);
    CaptureStderr();
    EXPECT_TRUE(device.createSound(BEEP, false).isEmpty());
    EXPECT_EQ(1u, splitLines(GetCapturedStderr()).size());

    device.init(32);
    EXPECT_EQ(32, device.getChannelCount());
    const SoundHandle sound = device.createSound(BEEP, true);
    const ChannelHandle channel = device.playSound(sound);
    EXPECT_TRUE(device.isPlaying(channel));
    device.release();
    EXPECT_FALSE(device.isPlaying(channel));
    EXPECT_TRUE(device.playSound(sound).isEmpty());
    // A second init after release keeps the channel count at 0.
    device.init(32);
    EXPECT_EQ(0, device.getChannelCount()) << "a released device stays released";
    device.release();
}

// The real mixer on SDL's dummy driver: plays advance in real time, so these use a looping sound
// that cannot end while a test looks at it.
TEST(AudioDeviceMixer, PlaysPausesTurnsDownAndStopsOnTheMixer) {
    // The returned ScopedEnv holds SDL_AUDIODRIVER at dummy until the test ends and then restores
    // it; it is made before the device so that init sees it.
    const auto driver = tork::test::dummyAudioDriver();
    AudioDevice device;
    device.init(32);
    ASSERT_FALSE(device.isSilent());
    const SoundHandle sound = device.createSound(BEEP, true);
    ASSERT_FALSE(sound.isEmpty());

    const ChannelHandle first = device.playSound(sound);
    EXPECT_TRUE(device.isPlaying(first));
    EXPECT_FLOAT_EQ(1.0f, device.getVolume(first));
    device.setVolume(first, 0.5f);
    EXPECT_FLOAT_EQ(0.5f, device.getVolume(first));
    device.setPaused(first, true);
    EXPECT_TRUE(device.isPaused(first));
    device.setPaused(first, false);
    EXPECT_FALSE(device.isPaused(first));
    device.setVolume(first, 0.0f);
    device.stop(first);
    EXPECT_FALSE(device.isPlaying(first));

    // The mixer keeps a channel's volume between plays; the device must not.
    const ChannelHandle second = device.playSound(sound);
    ASSERT_EQ(first.channel, second.channel);
    EXPECT_FLOAT_EQ(1.0f, device.getVolume(second));
    // The stale handle of the first play must not stop or pause the second play on the same
    // channel.
    device.stop(first);
    device.setPaused(first, true);
    EXPECT_TRUE(device.isPlaying(second));
    EXPECT_FALSE(device.isPaused(second));
}

// Two devices on one output each number their channels from 0; stopping a's play, releasing a, and
// setting b's volume must leave b's play untouched.
TEST(AudioDeviceMixer, DevicesShareTheOutputButNotTheirChannels) {
    const auto driver = tork::test::dummyAudioDriver();
    AudioDevice a;
    AudioDevice b;
    a.init(32);
    b.init(32);
    ASSERT_FALSE(a.isSilent());
    ASSERT_FALSE(b.isSilent());
    const ChannelHandle playA = a.playSound(a.createSound(BEEP, true));
    const ChannelHandle playB = b.playSound(b.createSound(BEEP, true));
    // Both are channel 0 of their own device; stopping one leaves the other alone.
    EXPECT_EQ(playA.channel, playB.channel);
    a.stop(playA);
    EXPECT_TRUE(b.isPlaying(playB));
    a.release();
    EXPECT_TRUE(b.isPlaying(playB));
    b.setVolume(playB, 0.25f);
    EXPECT_FLOAT_EQ(0.25f, b.getVolume(playB));
}

// The file opens as a regular file and fails only when the mixer decodes it; the one line starts
// with the path and the fixed text, and the reason that follows is not checked.
TEST(AudioDeviceMixer, FileTheMixerCannotDecodeIsReportedInOneLine) {
    const auto driver = tork::test::dummyAudioDriver();
    tork::test::TempDir dir;
    const std::string file = dir.write("noise.wav", "this is not a sound");
    AudioDevice device;
    device.init(32);
    ASSERT_FALSE(device.isSilent());
    CaptureStderr();
    EXPECT_TRUE(device.createSound(file, false).isEmpty());
    const std::vector<std::string> lines = splitLines(GetCapturedStderr());
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(0u, lines[0].find(file + ": cannot load the sound: ")) << lines[0];
}

// An unknown driver name makes opening the output fail; init writes one line and marks the device
// silent.
TEST(AudioDeviceMixer, WithoutASoundDeviceEveryCallSucceedsSilently) {
    tork::test::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    AudioDevice device;
    CaptureStderr();
    device.init(32);
    const std::vector<std::string> lines = splitLines(GetCapturedStderr());
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(0u, lines[0].find("Audio: cannot open a sound device, playing without sound: ")) << lines[0];
    EXPECT_TRUE(device.isSilent());

    // On a silent device, sounds and plays still get non-empty handles, and the calls that follow
    // are made as on a working device.
    const SoundHandle sound = device.createSound(BEEP, false);
    EXPECT_FALSE(sound.isEmpty());
    const ChannelHandle channel = device.playSound(sound);
    EXPECT_FALSE(channel.isEmpty());
    device.setVolume(channel, 0.5f);
    device.setPaused(channel, true);
    device.stop(channel);
    device.releaseSound(sound);
    device.release();
}

} // namespace

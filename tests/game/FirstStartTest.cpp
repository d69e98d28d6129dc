// The game binary started as a new user starts it: from a folder without res/, and without a
// display. Each time exactly one line says what is wrong, and the exit code is 1.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "game/EngineHost.h"
#include "support/TempDir.h"

namespace {

using tork::test::readText;
using tork::test::TempDir;

struct GameRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the game in dir with no display of any kind (and no leak check of the libraries SDL
// loads, which keep what they allocated when the window fails to open).
GameRun runGame(const TempDir& dir) {
    const std::string command =
        "cd '" + dir.path +
        "' && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER "
        "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '" QUILLISK_GAME_BINARY "' >'" +
        dir.file("out.txt") + "' 2>'" + dir.file("err.txt") + "' </dev/null";
    GameRun run;
    const int status = std::system(command.c_str());
    if (status != -1 && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = readText(dir.file("out.txt"));
    run.err = readText(dir.file("err.txt"));
    return run;
}

TEST(FirstStart, WithoutResTheGameSaysWhereToStartIt) {
    TempDir dir;
    std::ostringstream err;
    EXPECT_FALSE(tork::EngineHost::checkResourceFolder(dir.path, err));
    const std::string line = "no res/ folder in " + dir.path +
                             ": start the game from the folder that holds res/, or use scripts/run\n";
    EXPECT_EQ(line, err.str());

    const GameRun run = runGame(dir);
    EXPECT_EQ(1, run.exitCode);
    EXPECT_EQ("", run.out);
    EXPECT_EQ(line, run.err);

    std::filesystem::create_directory(dir.file("res"));
    std::ostringstream none;
    EXPECT_TRUE(tork::EngineHost::checkResourceFolder(dir.path, none));
    EXPECT_EQ("", none.str());
}

TEST(FirstStart, WithoutADisplayOnlyOurLineIsPrinted) {
    TempDir dir;
    std::filesystem::create_directory_symlink(std::filesystem::path(QUILLISK_SOURCE_DIR) / "res",
                                              dir.file("res"));
    const GameRun run = runGame(dir);
    EXPECT_EQ(1, run.exitCode);
    EXPECT_EQ("Quillisk!: cannot create the window: no display to show it on\n", run.err);
}

} // namespace

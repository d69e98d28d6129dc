// Lua side of the audio service: "Sound", whose single instance is the global "Sound", and the
// sound code table "SoundCode".
#include "audio/Sound.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"

namespace tork {

namespace {

// The scripts' names of the sound slots; they follow no one rule (some keep the track list's
// "sound_" prefix, the first two are shortened), and slot 34 has none.
constexpr EnumConstant soundCodeConstants[] = {
    {"OST", sound_OST_alllevel_V1},
    {"OST1", sound_OST_allevel_V2},
    {"OST_levelselect", sound_OST_levelselect},
    {"OST_tutorial", sound_OST_tutorial},
    {"OST_mainmenu", sound_OST_mainmenu},
    {"sound_OST_Level1To4", sound_OST_Level1To4},
    {"sound_OST_Level5To8", sound_OST_Level5To8},
    {"sound_OST_gootouch", sound_OST_gootouch},
    {"sound_OST_animalbook", sound_OST_animalbook},
    {"INGAME_bounce", sound_INGAME_bounce},
    {"INGAME_elevatorbutton", sound_INGAME_elevatorbutton},
    {"INGAME_clickUI", sound_INGAME_clickUI},
    {"INGAME_hammersmash", sound_INGAME_hammersmash},
    {"INGAME_droppinglure", sound_INGAME_droppinglure},
    {"INGAME_platformmoving", sound_INGAME_platformmoving},
    {"INGAME_rightclickCANCEL", sound_INGAME_rightclickCANCEL},
    {"INGAME_GOO_nearing", sound_INGAME_GOO_nearing},
    {"INGAME_GOO_rising", sound_INGAME_GOO_rising},
    {"INGAME_FOX_die", sound_INGAME_FOX_die},
    {"INGAME_FOX_eat", sound_INGAME_FOX_eat},
    {"INGAME_FOX_jump", sound_INGAME_FOX_jump},
    {"INGAME_FOX_land", sound_INGAME_FOX_land},
    {"sound_INGAME_FOX_happy", sound_INGAME_FOX_happy},
    {"INGAME_FOX_tosslure", sound_INGAME_FOX_tosslure},
    {"INGAME_FOX_laughter", sound_INGAME_FOX_laughter},
    {"INGAME_CHICKEN_die", sound_INGAME_CHICKEN_die},
    {"INGAME_CHICKEN_eat", sound_INGAME_CHICKEN_eat},
    {"INGAME_CHICKEN_flap", sound_INGAME_CHICKEN_flap},
    {"INGAME_CHICKEN_footsteps", sound_INGAME_CHICKEN_footsteps},
    {"sound_INGAME_CHICKEN_happy", sound_INGAME_CHICKEN_happy},
    {"sound_INGAME_FROG_swimstroke", sound_INGAME_FROG_swimstroke},
    {"sound_INGAME_FROG_mounting", sound_INGAME_FROG_mounting},
    {"sound_INGAME_FROG_diveinwater", sound_INGAME_FROG_diveinwater},
    {"sound_INGAME_FROG_jump", sound_INGAME_FROG_jump},
    {"sound_INGAME_FROG_death", sound_INGAME_FROG_death},
    {"sound_INGAME_FROG_eat", sound_INGAME_FROG_eat},
    {"sound_INGAME_Victory", sound_INGAME_Victory},
    {"sound_INGAME_rescue_begins", sound_INGAME_rescue_begins},
    {"sound_INGAME_notice_lure", sound_INGAME_notice_lure},
    {"SCREENS_failure", sound_SCREENS_failure},
    {"SCREENS_starachievement", sound_SCREENS_starachievement},
    {"SCREENS_victory", sound_SCREENS_victory},
    {"sound_SCREENS_victoryscreen", sound_SCREENS_victoryscreen},
    {"sound_SCREENS_victoryscreensoft", sound_SCREENS_victoryscreensoft},
    {"UI_hoverover", sound_UI_hoverover},
    {"UI_denied", sound_UI_denied},
    {"UI_click", sound_UI_click},
    {"sound_UI_bannerflyby", sound_UI_bannerflyby},
    {"sound_UI_bannerflyoff", sound_UI_bannerflyoff},
    {"sound_UI_good", sound_UI_good},
    {"sound_UI_great", sound_UI_great},
    {"sound_UI_excellent", sound_UI_excellent},
    {"sound_UI_goodjob", sound_UI_goodjob},
    {"sound_UI_readyp1", sound_UI_readyp1},
    {"sound_UI_readyp2", sound_UI_readyp2},
    {"sound_UI_creaturesavedballoon", sound_UI_creaturesavedballoon},
};
// 57 slots minus slot 34 leave 56 names, one per track slot.
static_assert(sizeof(soundCodeConstants) / sizeof(soundCodeConstants[0]) == 56);

// A "SoundCode" value: the slot table has no entry for anything else.
struct SoundCode {
    // Defaults to the first slot.
    SOUND_ID id = sound_OST_alllevel_V1;
};

} // namespace

// Lets bound functions take a SoundCode argument: the Lua value is checked with checkEnumValue
// against soundCodeConstants, under the name "SoundCode", and cast to SOUND_ID.
template <> struct LuaStack<SoundCode> {
    static SoundCode check(lua_State* L, int arg) {
        return {static_cast<SOUND_ID>(lua::checkEnumValue(L, arg, "SoundCode", soundCodeConstants))};
    }
};

namespace {

// These wrappers take a SoundCode where Sound's own methods take a SOUND_ID. The script's argument
// is therefore read through LuaStack<SoundCode> and checked against the table, rather than being
// accepted as a plain integer.
int playMusic(Sound& sound, SoundCode code) {
    return sound.playMusic(code.id);
}
void zeroMusicVolume(Sound& sound, SoundCode code) {
    sound.zeroMusicVolume(code.id);
}
void releaseTrack(Sound& sound, SoundCode code) {
    sound.releaseTrack(code.id);
}

} // namespace

// Binds Sound's methods under their own names. The three that take a sound code go through the
// wrappers above, while stopMusic and setPauseMusic take the int handles that playMusic returns.
void registerSoundBindings(LuaState& lua) {
    LuaUsertype::of<Sound>(lua, "Sound")
        .methods({
            {"playMusic", lua::method<&playMusic>},
            {"stopMusic", lua::method<&Sound::stopMusic>},
            {"setPauseMusic", lua::method<&Sound::setPauseMusic>},
            {"stopAllMusic", lua::method<&Sound::stopAllMusic>},
            {"getMusicVolume", lua::method<&Sound::getMusicVolume>},
            {"zeroMusicVolume", lua::method<&zeroMusicVolume>},
            {"setMusicVolume", lua::method<&Sound::setMusicVolume>},
            {"releaseTrack", lua::method<&releaseTrack>},
            // An audio service of the script's own with channels of its own and no tracks; the
            // global "Sound" stays the single instance.
            {"new", lua::constructors<Sound()>},
        });
    // Publishes the same table as the SoundCode enumeration, so the names scripts read come from
    // the table the argument check uses.
    lua::setEnumeration(lua, "SoundCode", soundCodeConstants);
}

} // namespace tork

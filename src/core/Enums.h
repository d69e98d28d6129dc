// Enumerations that files, the editor, the audio track list and scripts refer to by name.
// Their name texts live in core/NameTables.h; values are stored in files, so never renumber.
#pragma once

namespace tork {

namespace animation {

// What an entity with a Renderer of type ENTITY shows; 2 is unused.
enum AnimState : int {
    IDLE = 0,
    WALK = 1,
    RUN = 3,
    JUMP = 4,
    EAT = 5,
    THROW_LURE = 6,
    LAUGH = 7,
    DIE = 8,
    SING = 9,
    SWIM = 10,
    CARRY_CHICKEN_IDLE = 11,
    CARRY_CHICKEN_HOP = 12,
    CARRY_CHICKEN_SWIM = 13,
    CARRY_CHICKEN_EAT = 14,
    CARRY_FOX_IDLE = 15,
    CARRY_FOX_HOP = 16,
    CARRY_FOX_SWIM = 17,
    CARRY_FOX_EAT = 18,
    SWIM_EAT = 19,
    SWIM_CHICKEN_EAT = 20,
    SWIM_FOX_EAT = 21,
};

} // namespace animation

// Texture states of a Renderer of type BUTTON.
enum ButtonState : int {
    DEFAULT = 0,
    PRESSED = 1,
    UNPRESSED = 2,
};

// Texture states of a Renderer of type TIMER.
enum StarBarState : int {
    BAR_THREE_STAR = 0,
    BAR_TWO_STAR = 1,
    BAR_ONE_STAR = 2,
    BAR_EMPTY = 3,
};

// Chooses which of the three state enumerations above names a Renderer's texture states.
enum UIElementType : int {
    ENTITY = 0,
    BUTTON = 1,
    TIMER = 2,
};

// Slots of the audio service; 34 has no track name, so no track list entry can fill it.
enum SOUND_ID : int {
    sound_OST_alllevel_V1 = 0,
    sound_OST_allevel_V2 = 1,
    sound_OST_levelselect = 2,
    sound_OST_tutorial = 3,
    sound_OST_mainmenu = 4,
    sound_OST_Level1To4 = 5,
    sound_OST_Level5To8 = 6,
    sound_OST_gootouch = 7,
    sound_OST_animalbook = 8,
    sound_INGAME_bounce = 9,
    sound_INGAME_elevatorbutton = 10,
    sound_INGAME_clickUI = 11,
    sound_INGAME_hammersmash = 12,
    sound_INGAME_droppinglure = 13,
    sound_INGAME_platformmoving = 14,
    sound_INGAME_rightclickCANCEL = 15,
    sound_INGAME_GOO_nearing = 16,
    sound_INGAME_GOO_rising = 17,
    sound_INGAME_FOX_die = 18,
    sound_INGAME_FOX_eat = 19,
    sound_INGAME_FOX_jump = 20,
    sound_INGAME_FOX_land = 21,
    sound_INGAME_FOX_happy = 22,
    sound_INGAME_FOX_tosslure = 23,
    sound_INGAME_FOX_laughter = 24,
    sound_INGAME_CHICKEN_die = 25,
    sound_INGAME_CHICKEN_eat = 26,
    sound_INGAME_CHICKEN_flap = 27,
    sound_INGAME_CHICKEN_footsteps = 28,
    sound_INGAME_CHICKEN_happy = 29,
    sound_INGAME_FROG_swimstroke = 30,
    sound_INGAME_FROG_mounting = 31,
    sound_INGAME_FROG_diveinwater = 32,
    sound_INGAME_FROG_jump = 33,
    sound_INGAME_FROG_death = 35,
    sound_INGAME_FROG_eat = 36,
    sound_INGAME_Victory = 37,
    sound_INGAME_rescue_begins = 38,
    sound_INGAME_notice_lure = 39,
    sound_SCREENS_failure = 40,
    sound_SCREENS_starachievement = 41,
    sound_SCREENS_victory = 42,
    sound_SCREENS_victoryscreen = 43,
    sound_SCREENS_victoryscreensoft = 44,
    sound_UI_hoverover = 45,
    sound_UI_denied = 46,
    sound_UI_click = 47,
    sound_UI_bannerflyby = 48,
    sound_UI_bannerflyoff = 49,
    sound_UI_good = 50,
    sound_UI_great = 51,
    sound_UI_excellent = 52,
    sound_UI_goodjob = 53,
    sound_UI_readyp1 = 54,
    sound_UI_readyp2 = 55,
    sound_UI_creaturesavedballoon = 56,
};

// Creature states. SINGING, RIDING and DISMOUNT have no name in the file name table.
enum AIState : int {
    IDLE = 0,
    WANDER = 1,
    WALKING_TO_LURE = 2,
    EATING_LURE = 3,
    THROWING_LURE = 4,
    LAUGHING = 5,
    SINGING = 6,
    SWIMMING = 7,
    RIDING = 8,
    DISMOUNT = 9,
    DYING = 10,
};

enum AIType : int {
    CHICKEN = 0,
    FOX = 1,
    FROG = 2,
};

enum LureType : int {
    CORN = 0,
    APPLE = 1,
    FLY = 2,
};

// The editor's play controls.
enum PlayState : int {
    STOP = 0,
    PLAY = 1,
    PAUSE = 2,
};

// One key of a read-only Lua enumeration table.
struct EnumConstant {
    const char* name;
    int value;
};

// Lua "TextureState": the texture state values a script hands to Renderer "setTextureState",
// spelled as Lua identifiers. DEFAULT and SELECTED are button states, IDLE, WALK and JUMP animation
// states, the BAR_ keys star bar states.
inline constexpr EnumConstant luaTextureStateConstants[] = {
    {"DEFAULT", ButtonState::DEFAULT}, {"SELECTED", ButtonState::PRESSED}, {"IDLE", animation::IDLE},
    {"WALK", animation::WALK},         {"JUMP", animation::JUMP},          {"BAR_THREE_STAR", BAR_THREE_STAR},
    {"BAR_TWO_STAR", BAR_TWO_STAR},    {"BAR_ONE_STAR", BAR_ONE_STAR},     {"BAR_EMPTY", BAR_EMPTY},
};

// Lua "AnimState": despite the name, only these two keys, not the animation state list.
inline constexpr EnumConstant luaAnimStateConstants[] = {
    {"DEFAULT", ButtonState::DEFAULT},
    {"SELECTED", ButtonState::PRESSED},
};

} // namespace tork

/*
 * Builds the name maps for each enumeration from one constant list of name/value pairs. fromNames
 * and toNames turn a list into the text-to-value and the value-to-text map. The accessor functions
 * keep each map in a function-local static, built on the first call. Most enumerations get both
 * directions through one macro; the sound list gets only the name-to-value map and PlayState only
 * the value-to-name map. The lists sit in an unnamed namespace, so the accessors are the only way
 * to reach them.
 */
#include "core/NameTables.h"

#include <cstddef>

namespace tork {

namespace {

// One pair of a list: the exact text a file uses and the value it stands for.
template <typename E> struct Named {
    const char* name;
    E value;
};

// Both directions of a table come from one list, so they cannot drift apart.
template <typename E, std::size_t N> std::unordered_map<std::string, E> fromNames(const Named<E> (&list)[N]) {
    // emplace keeps the first entry for a key, so a name listed twice would keep its earlier
    // value; the list order decides nothing else.
    std::unordered_map<std::string, E> map;
    for (const Named<E>& entry : list)
        map.emplace(entry.name, entry.value);
    return map;
}

template <typename E, std::size_t N> std::unordered_map<E, std::string> toNames(const Named<E> (&list)[N]) {
    // Likewise, a value listed under two names keeps its first name here, so the two maps would
    // then disagree for the later name.
    std::unordered_map<E, std::string> map;
    for (const Named<E>& entry : list)
        map.emplace(entry.value, entry.name);
    return map;
}

// Names mostly match the enumerators, but THROW_LURE is written "THROW LURE" with a blank, and the
// text must match exactly.
const Named<animation::AnimState> animStateNames[] = {
    {"IDLE", animation::IDLE},
    {"WALK", animation::WALK},
    {"RUN", animation::RUN},
    {"JUMP", animation::JUMP},
    {"EAT", animation::EAT},
    {"THROW LURE", animation::THROW_LURE},
    {"LAUGH", animation::LAUGH},
    {"DIE", animation::DIE},
    {"SING", animation::SING},
    {"SWIM", animation::SWIM},
    {"CARRY_CHICKEN_IDLE", animation::CARRY_CHICKEN_IDLE},
    {"CARRY_CHICKEN_HOP", animation::CARRY_CHICKEN_HOP},
    {"CARRY_CHICKEN_SWIM", animation::CARRY_CHICKEN_SWIM},
    {"CARRY_CHICKEN_EAT", animation::CARRY_CHICKEN_EAT},
    {"CARRY_FOX_IDLE", animation::CARRY_FOX_IDLE},
    {"CARRY_FOX_HOP", animation::CARRY_FOX_HOP},
    {"CARRY_FOX_SWIM", animation::CARRY_FOX_SWIM},
    {"CARRY_FOX_EAT", animation::CARRY_FOX_EAT},
    {"SWIM_EAT", animation::SWIM_EAT},
    {"SWIM_CHICKEN_EAT", animation::SWIM_CHICKEN_EAT},
    {"SWIM_FOX_EAT", animation::SWIM_FOX_EAT},
};

// Button states keep their enumerator spellings, all capitals.
const Named<ButtonState> buttonStateNames[] = {
    {"DEFAULT", DEFAULT},
    {"PRESSED", PRESSED},
    {"UNPRESSED", UNPRESSED},
};

// Star-bar states are named with blanks ("BAR THREE STAR" for BAR_THREE_STAR), so an underscore
// spelling finds nothing in starBarStateFromName.
const Named<StarBarState> starBarStateNames[] = {
    {"BAR THREE STAR", BAR_THREE_STAR},
    {"BAR TWO STAR", BAR_TWO_STAR},
    {"BAR ONE STAR", BAR_ONE_STAR},
    {"BAR EMPTY", BAR_EMPTY},
};

// Only these three UI element types carry names; a value not listed here has no entry in
// uiElementTypeToName.
const Named<UIElementType> uiElementTypeNames[] = {
    {"ENTITY", ENTITY},
    {"BUTTON", BUTTON},
    {"TIMER", TIMER},
};

// The spellings are the track list's own: value 0 has "alllevel", value 1 "allevel".
const Named<SOUND_ID> soundIdNames[] = {
    {"sound_OST_alllevel_V1", sound_OST_alllevel_V1},
    {"sound_OST_allevel_V2", sound_OST_allevel_V2},
    {"sound_OST_levelselect", sound_OST_levelselect},
    {"sound_OST_tutorial", sound_OST_tutorial},
    {"sound_OST_mainmenu", sound_OST_mainmenu},
    {"sound_OST_Level1To4", sound_OST_Level1To4},
    {"sound_OST_Level5To8", sound_OST_Level5To8},
    {"sound_OST_gootouch", sound_OST_gootouch},
    {"sound_OST_animalbook", sound_OST_animalbook},
    {"sound_INGAME_bounce", sound_INGAME_bounce},
    {"sound_INGAME_elevatorbutton", sound_INGAME_elevatorbutton},
    {"sound_INGAME_clickUI", sound_INGAME_clickUI},
    {"sound_INGAME_hammersmash", sound_INGAME_hammersmash},
    {"sound_INGAME_droppinglure", sound_INGAME_droppinglure},
    {"sound_INGAME_platformmoving", sound_INGAME_platformmoving},
    {"sound_INGAME_rightclickCANCEL", sound_INGAME_rightclickCANCEL},
    {"sound_INGAME_GOO_nearing", sound_INGAME_GOO_nearing},
    {"sound_INGAME_GOO_rising", sound_INGAME_GOO_rising},
    {"sound_INGAME_FOX_die", sound_INGAME_FOX_die},
    {"sound_INGAME_FOX_eat", sound_INGAME_FOX_eat},
    {"sound_INGAME_FOX_jump", sound_INGAME_FOX_jump},
    {"sound_INGAME_FOX_land", sound_INGAME_FOX_land},
    {"sound_INGAME_FOX_happy", sound_INGAME_FOX_happy},
    {"sound_INGAME_FOX_tosslure", sound_INGAME_FOX_tosslure},
    {"sound_INGAME_FOX_laughter", sound_INGAME_FOX_laughter},
    {"sound_INGAME_CHICKEN_die", sound_INGAME_CHICKEN_die},
    {"sound_INGAME_CHICKEN_eat", sound_INGAME_CHICKEN_eat},
    {"sound_INGAME_CHICKEN_flap", sound_INGAME_CHICKEN_flap},
    {"sound_INGAME_CHICKEN_footsteps", sound_INGAME_CHICKEN_footsteps},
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
    {"sound_SCREENS_failure", sound_SCREENS_failure},
    {"sound_SCREENS_starachievement", sound_SCREENS_starachievement},
    {"sound_SCREENS_victory", sound_SCREENS_victory},
    {"sound_SCREENS_victoryscreen", sound_SCREENS_victoryscreen},
    {"sound_SCREENS_victoryscreensoft", sound_SCREENS_victoryscreensoft},
    {"sound_UI_hoverover", sound_UI_hoverover},
    {"sound_UI_denied", sound_UI_denied},
    {"sound_UI_click", sound_UI_click},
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

// Files spell two states differently from the Lua "AIState" table and leave SINGING, RIDING and
// DISMOUNT unnamed.
const Named<AIState> aiStateNames[] = {
    {"IDLE", IDLE},
    {"WANDER", WANDER},
    {"WALKING_TO_LURE", WALKING_TO_LURE},
    {"EATING_LURE", EATING_LURE},
    {"THROWING_LURE", THROWING_LURE},
    {"LAUGHING", LAUGHING},
    {"SWIMMING", SWIMMING},
    {"DYING", DYING},
};

// The three AI types, named as their enumerators; find() on any other text returns end().
const Named<AIType> aiTypeNames[] = {
    {"CHICKEN", CHICKEN},
    {"FOX", FOX},
    {"FROG", FROG},
};

// Lure names match the enumerators exactly, and lookups are case-sensitive, so "corn" finds
// nothing.
const Named<LureType> lureTypeNames[] = {
    {"CORN", CORN},
    {"APPLE", APPLE},
    {"FLY", FLY},
};

// No name-to-value map is built from this list; it feeds playStateToName alone.
const Named<PlayState> playStateNames[] = {
    {"STOP", STOP},
    {"PLAY", PLAY},
    {"PAUSE", PAUSE},
};

} // namespace

// Function-local statics: built on first use, so a reader running during static initialisation
// never sees an empty table.
#define TORK_NAME_TABLES(Enum, list, fromName, toName)                                                       \
    const std::unordered_map<std::string, Enum>& fromName() {                                                \
        static const std::unordered_map<std::string, Enum> table = fromNames(list);                          \
        return table;                                                                                        \
    }                                                                                                        \
    const std::unordered_map<Enum, std::string>& toName() {                                                  \
        static const std::unordered_map<Enum, std::string> table = toNames(list);                            \
        return table;                                                                                        \
    }

// Each line defines the pair of accessors for one enumeration: fromName builds its map from the
// list with fromNames, and toName builds its map with toNames, each in its own static.
TORK_NAME_TABLES(animation::AnimState, animStateNames, animStateFromName, animStateToName)
TORK_NAME_TABLES(ButtonState, buttonStateNames, buttonStateFromName, buttonStateToName)
TORK_NAME_TABLES(StarBarState, starBarStateNames, starBarStateFromName, starBarStateToName)
TORK_NAME_TABLES(UIElementType, uiElementTypeNames, uiElementTypeFromName, uiElementTypeToName)
TORK_NAME_TABLES(AIState, aiStateNames, aiStateFromName, aiStateToName)
TORK_NAME_TABLES(AIType, aiTypeNames, aiTypeFromName, aiTypeToName)
TORK_NAME_TABLES(LureType, lureTypeNames, lureTypeFromName, lureTypeToName)

#undef TORK_NAME_TABLES

const std::unordered_map<std::string, SOUND_ID>& soundIdFromName() {
    // Written out by hand because only the name-to-value direction is provided for sounds.
    static const std::unordered_map<std::string, SOUND_ID> table = fromNames(soundIdNames);
    return table;
}

// Likewise, only the value-to-name direction for PlayState, built under the same first-use rule as
// the macro's.
const std::unordered_map<PlayState, std::string>& playStateToName() {
    static const std::unordered_map<PlayState, std::string> table = toNames(playStateNames);
    return table;
}

} // namespace tork

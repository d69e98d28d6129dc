/*
 * Checks the tables that turn enum names read from data into enumerators and back, and the
 * constant lists handed to Lua. expectTables requires every expected name to map to its value and
 * that value back to the same name, and each table to hold exactly the expected count, so extra
 * entries fail. expectNoNames requires near-miss spellings to be absent, so lookups match case,
 * spaces and underscores exactly. Tables are passed as pointers, and a null pointer skips that
 * direction, since some enums have only one table.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/Enums.h"
#include "core/NameTables.h"

using namespace tork;

namespace {

// value is written out apart from the enumerator, so a renumbering in Enums.h fails even when the
// tables agree with it.
template <typename E> struct Entry {
    const char* name;
    E enumerator;
    int value;
};

// Every expected name maps to its value and back, the enumerator carries the stored value, and the
// tables hold nothing else.
template <typename E>
void expectTables(const std::vector<Entry<E>>& expected, const std::unordered_map<std::string, E>* fromName,
                  const std::unordered_map<E, std::string>* toName) {
    for (const Entry<E>& e : expected) {
        EXPECT_EQ(e.value, static_cast<int>(e.enumerator)) << e.name;
        // With both tables given, the lookup goes from name to enumerator and back through toName,
        // checking a round trip; with only toName, the expected enumerator is looked up directly.
        if (fromName) {
            const auto it = fromName->find(e.name);
            ASSERT_NE(fromName->end(), it) << e.name;
            EXPECT_EQ(e.value, static_cast<int>(it->second)) << e.name;
            if (toName) {
                const auto back = toName->find(it->second);
                ASSERT_NE(toName->end(), back) << e.name;
                EXPECT_EQ(e.name, back->second);
            }
        } else if (toName) {
            const auto it = toName->find(e.enumerator);
            ASSERT_NE(toName->end(), it) << e.name;
            EXPECT_EQ(e.name, it->second);
        }
    }
    // Since every expected name was found and the names are distinct, equal sizes mean the table
    // holds nothing else.
    if (fromName) {
        EXPECT_EQ(expected.size(), fromName->size());
    }
    if (toName) {
        EXPECT_EQ(expected.size(), toName->size());
    }
}

// Each text must be absent; the quotes in the failure message show leading or trailing spaces.
template <typename E>
void expectNoNames(const std::unordered_map<std::string, E>& fromName,
                   const std::vector<std::string>& texts) {
    for (const std::string& text : texts)
        EXPECT_EQ(0u, fromName.count(text)) << '"' << text << '"';
}

} // namespace

TEST(NameTables, AnimState) {
    using namespace animation;
    // Value 2 has no name, and THROW LURE is spelled with a space while the carry and swim names
    // use underscores.
    const std::vector<Entry<AnimState>> expected = {
        {"IDLE", animation::IDLE, 0},
        {"WALK", WALK, 1},
        {"RUN", RUN, 3},
        {"JUMP", JUMP, 4},
        {"EAT", EAT, 5},
        {"THROW LURE", THROW_LURE, 6},
        {"LAUGH", LAUGH, 7},
        {"DIE", DIE, 8},
        {"SING", SING, 9},
        {"SWIM", SWIM, 10},
        {"CARRY_CHICKEN_IDLE", CARRY_CHICKEN_IDLE, 11},
        {"CARRY_CHICKEN_HOP", CARRY_CHICKEN_HOP, 12},
        {"CARRY_CHICKEN_SWIM", CARRY_CHICKEN_SWIM, 13},
        {"CARRY_CHICKEN_EAT", CARRY_CHICKEN_EAT, 14},
        {"CARRY_FOX_IDLE", CARRY_FOX_IDLE, 15},
        {"CARRY_FOX_HOP", CARRY_FOX_HOP, 16},
        {"CARRY_FOX_SWIM", CARRY_FOX_SWIM, 17},
        {"CARRY_FOX_EAT", CARRY_FOX_EAT, 18},
        {"SWIM_EAT", SWIM_EAT, 19},
        {"SWIM_CHICKEN_EAT", SWIM_CHICKEN_EAT, 20},
        {"SWIM_FOX_EAT", SWIM_FOX_EAT, 21},
    };
    // Pins the count of named states at 21 before the tables are compared.
    ASSERT_EQ(21u, expected.size());
    expectTables(expected, &animStateFromName(), &animStateToName());
    expectNoNames(animStateFromName(),
                  {"THROW_LURE", "throw lure", "Throw Lure", "THROW  LURE", "THROW LURE ", "Idle", "idle",
                   " IDLE", "", "CARRY CHICKEN IDLE", "SWIM_FROG_EAT"});
    // Neither the gap at 2 nor the value past the last, 22, has a name.
    EXPECT_EQ(0u, animStateToName().count(static_cast<AnimState>(2)));
    EXPECT_EQ(0u, animStateToName().count(static_cast<AnimState>(22)));
}

TEST(NameTables, ButtonStarBarAndUiElement) {
    expectTables<ButtonState>({{"DEFAULT", DEFAULT, 0}, {"PRESSED", PRESSED, 1}, {"UNPRESSED", UNPRESSED, 2}},
                              &buttonStateFromName(), &buttonStateToName());
    expectNoNames(buttonStateFromName(), {"SELECTED", "Default", "pressed"});

    // Star bar names are spaced words; the underscored forms belong to the Lua constants below.
    expectTables<StarBarState>({{"BAR THREE STAR", BAR_THREE_STAR, 0},
                                {"BAR TWO STAR", BAR_TWO_STAR, 1},
                                {"BAR ONE STAR", BAR_ONE_STAR, 2},
                                {"BAR EMPTY", BAR_EMPTY, 3}},
                               &starBarStateFromName(), &starBarStateToName());
    expectNoNames(starBarStateFromName(), {"BAR_THREE_STAR", "BAR THREE  STAR", "BAR  THREE STAR",
                                           "bar empty", "BAR_EMPTY", "BAR EMPTY "});

    expectTables<UIElementType>({{"ENTITY", ENTITY, 0}, {"BUTTON", BUTTON, 1}, {"TIMER", TIMER, 2}},
                                &uiElementTypeFromName(), &uiElementTypeToName());
    expectNoNames(uiElementTypeFromName(), {"Entity", "button", "TEXT"});
}

TEST(NameTables, SoundId) {
    // Value 34 is skipped, so the 56 names cover 0 to 56 without it.
    const std::vector<Entry<SOUND_ID>> expected = {
        {"sound_OST_alllevel_V1", sound_OST_alllevel_V1, 0},
        {"sound_OST_allevel_V2", sound_OST_allevel_V2, 1},
        {"sound_OST_levelselect", sound_OST_levelselect, 2},
        {"sound_OST_tutorial", sound_OST_tutorial, 3},
        {"sound_OST_mainmenu", sound_OST_mainmenu, 4},
        {"sound_OST_Level1To4", sound_OST_Level1To4, 5},
        {"sound_OST_Level5To8", sound_OST_Level5To8, 6},
        {"sound_OST_gootouch", sound_OST_gootouch, 7},
        {"sound_OST_animalbook", sound_OST_animalbook, 8},
        {"sound_INGAME_bounce", sound_INGAME_bounce, 9},
        {"sound_INGAME_elevatorbutton", sound_INGAME_elevatorbutton, 10},
        {"sound_INGAME_clickUI", sound_INGAME_clickUI, 11},
        {"sound_INGAME_hammersmash", sound_INGAME_hammersmash, 12},
        {"sound_INGAME_droppinglure", sound_INGAME_droppinglure, 13},
        {"sound_INGAME_platformmoving", sound_INGAME_platformmoving, 14},
        {"sound_INGAME_rightclickCANCEL", sound_INGAME_rightclickCANCEL, 15},
        {"sound_INGAME_GOO_nearing", sound_INGAME_GOO_nearing, 16},
        {"sound_INGAME_GOO_rising", sound_INGAME_GOO_rising, 17},
        {"sound_INGAME_FOX_die", sound_INGAME_FOX_die, 18},
        {"sound_INGAME_FOX_eat", sound_INGAME_FOX_eat, 19},
        {"sound_INGAME_FOX_jump", sound_INGAME_FOX_jump, 20},
        {"sound_INGAME_FOX_land", sound_INGAME_FOX_land, 21},
        {"sound_INGAME_FOX_happy", sound_INGAME_FOX_happy, 22},
        {"sound_INGAME_FOX_tosslure", sound_INGAME_FOX_tosslure, 23},
        {"sound_INGAME_FOX_laughter", sound_INGAME_FOX_laughter, 24},
        {"sound_INGAME_CHICKEN_die", sound_INGAME_CHICKEN_die, 25},
        {"sound_INGAME_CHICKEN_eat", sound_INGAME_CHICKEN_eat, 26},
        {"sound_INGAME_CHICKEN_flap", sound_INGAME_CHICKEN_flap, 27},
        {"sound_INGAME_CHICKEN_footsteps", sound_INGAME_CHICKEN_footsteps, 28},
        {"sound_INGAME_CHICKEN_happy", sound_INGAME_CHICKEN_happy, 29},
        {"sound_INGAME_FROG_swimstroke", sound_INGAME_FROG_swimstroke, 30},
        {"sound_INGAME_FROG_mounting", sound_INGAME_FROG_mounting, 31},
        {"sound_INGAME_FROG_diveinwater", sound_INGAME_FROG_diveinwater, 32},
        {"sound_INGAME_FROG_jump", sound_INGAME_FROG_jump, 33},
        {"sound_INGAME_FROG_death", sound_INGAME_FROG_death, 35},
        {"sound_INGAME_FROG_eat", sound_INGAME_FROG_eat, 36},
        {"sound_INGAME_Victory", sound_INGAME_Victory, 37},
        {"sound_INGAME_rescue_begins", sound_INGAME_rescue_begins, 38},
        {"sound_INGAME_notice_lure", sound_INGAME_notice_lure, 39},
        {"sound_SCREENS_failure", sound_SCREENS_failure, 40},
        {"sound_SCREENS_starachievement", sound_SCREENS_starachievement, 41},
        {"sound_SCREENS_victory", sound_SCREENS_victory, 42},
        {"sound_SCREENS_victoryscreen", sound_SCREENS_victoryscreen, 43},
        {"sound_SCREENS_victoryscreensoft", sound_SCREENS_victoryscreensoft, 44},
        {"sound_UI_hoverover", sound_UI_hoverover, 45},
        {"sound_UI_denied", sound_UI_denied, 46},
        {"sound_UI_click", sound_UI_click, 47},
        {"sound_UI_bannerflyby", sound_UI_bannerflyby, 48},
        {"sound_UI_bannerflyoff", sound_UI_bannerflyoff, 49},
        {"sound_UI_good", sound_UI_good, 50},
        {"sound_UI_great", sound_UI_great, 51},
        {"sound_UI_excellent", sound_UI_excellent, 52},
        {"sound_UI_goodjob", sound_UI_goodjob, 53},
        {"sound_UI_readyp1", sound_UI_readyp1, 54},
        {"sound_UI_readyp2", sound_UI_readyp2, 55},
        {"sound_UI_creaturesavedballoon", sound_UI_creaturesavedballoon, 56},
    };
    ASSERT_EQ(56u, expected.size());
    // Sounds have only a name-to-id table, so the reverse check is skipped with nullptr.
    expectTables<SOUND_ID>(expected, &soundIdFromName(), nullptr);
    // Value 0 is spelled with three l, value 1 with two: the crossed spellings are not names.
    expectNoNames(soundIdFromName(),
                  {"sound_OST_allevel_V1", "sound_OST_alllevel_V2", "OST", "OST1", "INGAME_bounce",
                   "sound_ingame_bounce", "sound_INGAME_victory", "sound_INGAME_FROG_swim", ""});
    // No name selects slot 34.
    for (const auto& entry : soundIdFromName())
        EXPECT_NE(34, static_cast<int>(entry.second)) << entry.first;
}

TEST(NameTables, AIStateNamesSkipUnnamedStates) {
    // Values 6, 8 and 9 are left out of both tables.
    expectTables<AIState>({{"IDLE", IDLE, 0},
                           {"WANDER", WANDER, 1},
                           {"WALKING_TO_LURE", WALKING_TO_LURE, 2},
                           {"EATING_LURE", EATING_LURE, 3},
                           {"THROWING_LURE", THROWING_LURE, 4},
                           {"LAUGHING", LAUGHING, 5},
                           {"SWIMMING", SWIMMING, 7},
                           {"DYING", DYING, 10}},
                          &aiStateFromName(), &aiStateToName());
    EXPECT_EQ(6, SINGING);
    EXPECT_EQ(8, RIDING);
    EXPECT_EQ(9, DISMOUNT);
    // The unnamed states must be absent from the reverse table too, not only from the name table.
    for (AIState unnamed : {SINGING, RIDING, DISMOUNT})
        EXPECT_EQ(0u, aiStateToName().count(unnamed)) << unnamed;
    // The Lua table's spellings are not file names.
    expectNoNames(aiStateFromName(),
                  {"IDLING", "WANDERING", "SINGING", "RIDING", "DISMOUNT", "Idle", "THROWING LURE"});
}

TEST(NameTables, AITypeLureTypeAndPlayState) {
    expectTables<AIType>({{"CHICKEN", CHICKEN, 0}, {"FOX", FOX, 1}, {"FROG", FROG, 2}}, &aiTypeFromName(),
                         &aiTypeToName());
    expectNoNames(aiTypeFromName(), {"Chicken", "fox", "FROGS"});

    expectTables<LureType>({{"CORN", CORN, 0}, {"APPLE", APPLE, 1}, {"FLY", FLY, 2}}, &lureTypeFromName(),
                           &lureTypeToName());
    expectNoNames(lureTypeFromName(), {"Corn", "apple", "FLIES"});

    // PlayState has only a reverse table, so expectTables checks each enumerator's name directly.
    expectTables<PlayState>({{"STOP", STOP, 0}, {"PLAY", PLAY, 1}, {"PAUSE", PAUSE, 2}}, nullptr,
                            &playStateToName());
}

// Equal addresses show that each table is built once and kept, not rebuilt on every call.
TEST(NameTables, ReturnTheSameTableEveryCall) {
    EXPECT_EQ(&animStateFromName(), &animStateFromName());
    EXPECT_EQ(&soundIdFromName(), &soundIdFromName());
}

TEST(LuaEnumConstants, TextureStateAndAnimState) {
    const std::unordered_map<std::string, int> textureState = [] {
        std::unordered_map<std::string, int> m;
        // emplace reports false for a name already present, so a duplicate name in the list fails
        // here.
        for (const EnumConstant& c : luaTextureStateConstants)
            EXPECT_TRUE(m.emplace(c.name, c.value).second);
        return m;
    }();
    // Names from several enums share this list and values repeat, as DEFAULT and IDLE are both 0;
    // only the names must be unique.
    const std::unordered_map<std::string, int> expected = {
        {"DEFAULT", 0},        {"SELECTED", 1},     {"IDLE", 0},         {"WALK", 1},      {"JUMP", 4},
        {"BAR_THREE_STAR", 0}, {"BAR_TWO_STAR", 1}, {"BAR_ONE_STAR", 2}, {"BAR_EMPTY", 3},
    };
    EXPECT_EQ(expected, textureState);

    const std::unordered_map<std::string, int> animState = [] {
        std::unordered_map<std::string, int> m;
        for (const EnumConstant& c : luaAnimStateConstants)
            EXPECT_TRUE(m.emplace(c.name, c.value).second);
        return m;
    }();
    // The animation list holds only DEFAULT and SELECTED, not the AnimState names.
    const std::unordered_map<std::string, int> expectedAnim = {{"DEFAULT", 0}, {"SELECTED", 1}};
    EXPECT_EQ(expectedAnim, animState);
    EXPECT_EQ(0u, animState.count("WALK"));
}

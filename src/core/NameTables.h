// Constant maps between enumeration values and the names that files, the editor and the audio
// track list use. Names match exactly, case and blanks included ("THROW LURE", "BAR THREE STAR").
// Each map is built on first use and never changes; look values up with find(), there is no
// entry for a text that is not a name or for a value without one.
#pragma once

#include <string>
#include <unordered_map>

#include "core/Enums.h"

namespace tork {

const std::unordered_map<std::string, animation::AnimState>& animStateFromName();
const std::unordered_map<animation::AnimState, std::string>& animStateToName();

const std::unordered_map<std::string, ButtonState>& buttonStateFromName();
const std::unordered_map<ButtonState, std::string>& buttonStateToName();

const std::unordered_map<std::string, StarBarState>& starBarStateFromName();
const std::unordered_map<StarBarState, std::string>& starBarStateToName();

const std::unordered_map<std::string, UIElementType>& uiElementTypeFromName();
const std::unordered_map<UIElementType, std::string>& uiElementTypeToName();

// Track identifiers of the audio track list.
const std::unordered_map<std::string, SOUND_ID>& soundIdFromName();

const std::unordered_map<std::string, AIState>& aiStateFromName();
const std::unordered_map<AIState, std::string>& aiStateToName();

const std::unordered_map<std::string, AIType>& aiTypeFromName();
const std::unordered_map<AIType, std::string>& aiTypeToName();

const std::unordered_map<std::string, LureType>& lureTypeFromName();
const std::unordered_map<LureType, std::string>& lureTypeToName();

const std::unordered_map<PlayState, std::string>& playStateToName();

} // namespace tork

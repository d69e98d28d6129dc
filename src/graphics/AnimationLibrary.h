// The animation list: every strip animation described by "res/anim/anim.json", keyed by the
// texture file of the strip, which the animation editor offers for assignment to states.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "graphics/Animation.h"

namespace tork {

// Ordered by file name, compared bytewise.
using AnimationList = std::map<std::string, Animation>;

constexpr const char* ANIMATION_LIST_FILE = "res/anim/anim.json";

// The process's list, read from ANIMATION_LIST_FILE on first use and never changed after.
AnimationList& getAnimationLibrary();

// Reads the file's entries into list, a later entry of a name replacing an earlier one.
// "NumberOfAnimations" decides how many entries are read, but never more than the array holds.
// A missing or unreadable file leaves list as it was; an entry without a file name or with a
// value of the wrong type is reported in one line and skipped.
void loadAnimations(AnimationList& list, const std::string& path = ANIMATION_LIST_FILE);

// "--" (no selection) first, then every name of the process's list in its order. The names
// stay valid for the life of the process.
std::vector<const char*> getAnimationNames();

} // namespace tork

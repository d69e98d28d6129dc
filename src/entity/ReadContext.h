// What a component reader is told about the object it reads: the mode the factory reads in,
// whether the entry is a "ui" entry, the whole entity entry, and the file for messages.
#pragma once

#include <string>

#include <json/json.h>

namespace tork {

// Full: a level entry without "Prefab" (or a "ui" entry). Blueprint: one member of a blueprint
// file. Prefab: the overrides of a level entry with "Prefab", applied to a fresh clone.
enum class ReadMode { Full, Blueprint, Prefab };

struct ReadContext {
    ReadMode mode = ReadMode::Full;
    bool uiMode = false;                // the entry comes from the level's "ui" array
    const Json::Value* entry = nullptr; // the whole entity object (or blueprint root); may be null
    std::string where;                  // the file being read, for one-line messages

    // "<file>: <member>", the name one-line messages about a component's object start with.
    std::string whereFor(const char* member) const {
        return where.empty() ? std::string(member) : where + ": " + member;
    }

    // A member of the whole entry, or null when there is no entry or no such member.
    const Json::Value& entryMember(const char* key) const {
        static const Json::Value none;
        if (entry == nullptr || !entry->isObject() || !entry->isMember(key)) return none;
        return (*entry)[key];
    }
};

} // namespace tork

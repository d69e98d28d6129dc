/*
 * Reads the strip animation list file and keeps one process-wide copy of it. loadAnimations checks
 * the root, the count and the array in turn; each failure is reported and ends the read. Each
 * entry is then checked by entryProblem, built by addAnimation and moved into the list under its
 * file name. getAnimationLibrary loads the list on its first call only, and getAnimationNames
 * hands out pointers into that list's keys.
 */
#include "graphics/AnimationLibrary.h"

#include <iostream>

#include <json/json.h>

#include "entity/JsonFile.h"

namespace tork {

namespace {

// Why an entry cannot be used, or null when it can. Absent members read as empty values.
const char* entryProblem(const Json::Value& e) {
    if (!e.isObject()) return "not an object";
    if (!e["filename"].isString() || e["filename"].asString().empty()) return "no \"filename\"";
    if (e.isMember("frames") && !e["frames"].isInt()) return "\"frames\" is not an integer";
    if (e.isMember("speed") && !e["speed"].isNumeric()) return "\"speed\" is not a number";
    if (e.isMember("loop") && !e["loop"].isBool()) return "\"loop\" is not a boolean";
    return nullptr;
}

} // namespace

void loadAnimations(AnimationList& list, const std::string& path) {
    std::cerr << "Loading animations..." << std::endl;
    // The file loader reports a missing or unparsable file itself.
    Json::Value root;
    if (!loadJsonFile(path, root)) return;
    if (!root.isObject()) {
        std::cerr << path << ": " << json::notAnObject(root) << "; no animations read" << std::endl;
        return;
    }
    int count = 0;
    if (!json::readInt(root, "NumberOfAnimations", count, path)) {
        if (!root.isMember("NumberOfAnimations"))
            std::cerr << path << ": no \"NumberOfAnimations\"; no animations read" << std::endl;
        return;
    }
    const Json::Value& entries = root["Animations"];
    // A count of 0 ends the read silently; only a negative one is reported.
    if (count <= 0) {
        if (count < 0)
            std::cerr << path << ": \"NumberOfAnimations\" is negative; no animations read" << std::endl;
        return;
    }
    if (!entries.isArray()) {
        std::cerr << path << ": \"Animations\" is not an array; no animations read" << std::endl;
        return;
    }
    // Entries past the array would only read as nameless, empty animations.
    if (static_cast<Json::ArrayIndex>(count) > entries.size()) {
        std::cerr << path << ": \"NumberOfAnimations\" is " << count << " but \"Animations\" holds "
                  << entries.size() << "; reading " << entries.size() << std::endl;
        count = static_cast<int>(entries.size());
    }
    for (Json::ArrayIndex i = 0; i < static_cast<Json::ArrayIndex>(count); ++i) {
        const Json::Value& e = entries[i];
        if (const char* problem = entryProblem(e)) {
            std::cerr << path << ": animation " << i << ": " << problem << "; skipped" << std::endl;
            continue;
        }
        // addAnimation only stores into a map, so each entry is built in a scratch map; IDLE is
        // only the key it is fetched back by.
        AnimationMap built;
        addAnimation(built, animation::IDLE, e["frames"].asInt(), e["speed"].asFloat(), e["loop"].asBool());
        list[e["filename"].asString()] = std::move(built[animation::IDLE]);
    }
}

AnimationList& getAnimationLibrary() {
    // A function-local static is initialised once, on the first call, with thread-safe
    // initialisation by the language's rules; a changed file is not read again.
    static AnimationList library = [] {
        AnimationList list;
        loadAnimations(list);
        return list;
    }();
    return library;
}

std::vector<const char*> getAnimationNames() {
    const AnimationList& library = getAnimationLibrary();
    std::vector<const char*> names;
    names.reserve(library.size() + 1);
    names.push_back("--");
    // The pointers point into the keys of a static std::map that is never changed, so they stay
    // valid.
    for (const auto& entry : library)
        names.push_back(entry.first.c_str());
    return names;
}

} // namespace tork

// Shared by the component data tests: a memory block installed as the process allocator, a
// place to register blueprints for the prefab writers, and stderr line counting.
#pragma once

#include <gtest/gtest.h>

#include <json/json.h>

#include <map>
#include <string>
#include <vector>

#include "core/AllocBlock.h"
#include "core/MemoryManager.h"
#include "entity/BlueprintLookup.h"
#include "entity/Entity.h"
#include "entity/JsonFile.h"
#include "entity/ReadContext.h"
#include "entity/Transform.h"

namespace componenttest {

inline std::map<std::string, tork::Entity*>& blueprints() {
    static std::map<std::string, tork::Entity*> map;
    return map;
}

inline tork::Entity* lookupBlueprint(const std::string& name) {
    auto it = blueprints().find(name);
    return it == blueprints().end() ? nullptr : it->second;
}

inline Json::Value parse(const std::string& text) {
    Json::Value value;
    EXPECT_TRUE(tork::json::parse(text, value, "test")) << text;
    return value;
}

inline int lineCount(const std::string& text) {
    int lines = 0;
    for (char c : text)
        if (c == '\n') ++lines;
    return lines;
}

inline tork::ReadContext context(tork::ReadMode mode, bool ui = false) {
    tork::ReadContext ctx;
    ctx.mode = mode;
    ctx.uiMode = ui;
    ctx.where = "level.json";
    return ctx;
}

class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = tork::memory::getGlobalAllocator();
        tork::memory::setGlobalAllocator(&block);
        startBytes = block.usedBytes();
        tork::setBlueprintLookup(&lookupBlueprint);
    }
    void TearDown() override {
        for (tork::Entity* e : entities)
            tork::memory::destroy(e);
        entities.clear();
        blueprints().clear();
        tork::setBlueprintLookup(nullptr);
        EXPECT_EQ(block.usedBytes(), startBytes) << "a component or entity was not given back";
        tork::memory::setGlobalAllocator(previous);
    }

    // Destroyed by TearDown.
    tork::Entity* makeEntity() {
        tork::Entity* e = tork::memory::create<tork::Entity>();
        entities.push_back(e);
        return e;
    }
    tork::Entity* makeEntityAt(float x, float y, float rotation = 0.0f) {
        tork::Entity* e = makeEntity();
        e->addComponent(tork::allocateComponent<tork::Transform>(e, x, y, rotation));
        return e;
    }
    // A blueprint findBlueprint reaches under name.
    tork::Entity* makeBlueprint(const std::string& name) {
        tork::Entity* e = makeEntity();
        e->isBlueprint = true;
        blueprints()[name] = e;
        return e;
    }

    tork::memory::AllocBlock block{1u << 20};
    tork::memory::Allocator* previous = nullptr;
    std::uint32_t startBytes = 0;
    std::vector<tork::Entity*> entities;
};

} // namespace componenttest

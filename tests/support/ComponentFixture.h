// A fixture for component tests: an AllocBlock as the global allocator, entities made in it,
// blueprints found by name, and a check that every block went back when the test ended.
#pragma once

#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/MemoryManager.h"
#include "entity/BlueprintLookup.h"
#include "entity/Entity.h"
#include "entity/JsonFile.h"
#include "support/InstalledBlock.h"
#include "support/TestText.h"

namespace testsupport {

class ComponentFixture : public ::testing::Test {
protected:
    void SetUp() override {
        current = this;
        tork::setBlueprintLookup(&lookUp);
    }

    void TearDown() override {
        tork::setBlueprintLookup(nullptr);
        for (tork::Entity* e : entities)
            tork::memory::destroy(e);
        entities.clear();
        blueprints.clear();
        current = nullptr;
        EXPECT_EQ(block.usedBytes(), 0u) << "a component or entity was not given back";
    }

    tork::Entity& make(const std::string& name = "") {
        tork::Entity* e = tork::memory::create<tork::Entity>();
        e->name = name;
        entities.push_back(e);
        return *e;
    }

    // A blueprint findBlueprint answers for its name.
    tork::Entity& makeBlueprint(const std::string& name) {
        tork::Entity& e = make(name);
        e.isBlueprint = true;
        blueprints[name] = &e;
        return e;
    }

    // A prefab instance of the blueprint, its components pointed at it.
    tork::Entity& cloneOf(const tork::Entity& blueprint) {
        tork::Entity* e = tork::memory::create<tork::Entity>(blueprint);
        e->setComponentsOwner(e);
        entities.push_back(e);
        return *e;
    }

    // The number of lines fn writes on the error stream.
    template <class Fn> static int errorLines(Fn fn, std::string* text = nullptr) {
        ::testing::internal::CaptureStderr();
        fn();
        const std::string out = ::testing::internal::GetCapturedStderr();
        if (text) *text = out;
        return tork::test::countLines(out);
    }

    tork::test::InstalledBlock block{1u << 20};
    // Destroyed when the test ends; a test that makes an entity itself may hand it over here.
    std::vector<tork::Entity*> entities;

private:
    static tork::Entity* lookUp(const std::string& name) {
        if (!current) return nullptr;
        auto it = current->blueprints.find(name);
        return it == current->blueprints.end() ? nullptr : it->second;
    }

    static inline ComponentFixture* current = nullptr;
    std::map<std::string, tork::Entity*> blueprints;
};

} // namespace testsupport

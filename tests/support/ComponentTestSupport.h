// Shared by the component data tests: the component fixture with entities as pointers and reading
// contexts.
#pragma once

#include <gtest/gtest.h>

#include <json/json.h>

#include <string>

#include "entity/Entity.h"
#include "entity/JsonFile.h"
#include "entity/ReadContext.h"
#include "entity/Transform.h"
#include "support/ComponentFixture.h"
#include "support/TestText.h"

namespace componenttest {

inline tork::ReadContext context(tork::ReadMode mode, bool ui = false) {
    tork::ReadContext ctx;
    ctx.mode = mode;
    ctx.uiMode = ui;
    ctx.where = "level.json";
    return ctx;
}

// The shared fixture, with entities handed out as pointers.
class ComponentTest : public testsupport::ComponentFixture {
protected:
    // Destroyed when the test ends.
    tork::Entity* makeEntity() { return &make(""); }
    tork::Entity* makeEntityAt(float x, float y, float rotation = 0.0f) {
        tork::Entity* e = makeEntity();
        e->addComponent(tork::allocateComponent<tork::Transform>(e, x, y, rotation));
        return e;
    }
    // A blueprint findBlueprint reaches under name.
    tork::Entity* makeBlueprint(const std::string& name) { return &ComponentFixture::makeBlueprint(name); }
};

} // namespace componenttest

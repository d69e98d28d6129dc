/*
 * Checks how a particle emitter reads and writes its settings as JSON. A table of every key with
 * its default value and JSON type is compared against what a new emitter serializes. A generated
 * object with every key changed is read, written and read again, so a lost or misplaced setting
 * shows up. A fixture helper takes a fresh entity for each read and runs the full, blueprint or
 * prefab reader on it, while a second helper calls deserialize alone. Later tests pin the one-line
 * error reports for wrongly typed values and check that clone gives an independent copy on the
 * same entity.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/MemoryManager.h"
#include "entity/Entity.h"
#include "entity/ReadContext.h"
#include "simulation/ParticleEmitter.h"
#include "support/ComponentFixture.h"
#include "support/TestText.h"

using tork::Entity;
using tork::ParticleEmitter;
using tork::ReadContext;
using tork::ReadMode;

namespace {

// Key under which serialize nests the emitter's object inside the entity object; the error line
// for a non-object value must name it too.
const char* const MEMBER = "ParticleEmitterComponent";

// Every key with the value a new emitter writes, in the type it is written as.
const std::vector<std::pair<const char*, Json::Value>>& defaults() {
    // Built once, on the first call. The literal's type is part of the check: 2u makes a
    // uintValue, 100 an intValue and 1.0 a realValue, so writing 2 for texture.depth would fail
    // the type comparisons. The order fixes the index that everyKeyChanged adds.
    static const std::vector<std::pair<const char*, Json::Value>> table = {
        {"renderParticles", true},
        {"texture.name", ""},
        {"texture.depth", 2u},
        {"texture.width", 1.0},
        {"texture.height", 1.0},
        {"texture.transparency", 1.0},
        {"texture.r", 1.0},
        {"texture.g", 1.0},
        {"texture.b", 1.0},
        {"maxParticles", 100},
        {"warmupTime", 0.0},
        {"startLifeTime", 2.0},
        {"startRotation", 0.0},
        {"startScale.x", 1.0},
        {"startScale.y", 1.0},
        {"startScale.z", 1.0},
        {"startDir.x", 0.0},
        {"startDir.y", 1.0},
        {"startDir.z", 0.0},
        {"startSpeed", 5.0},
        {"flipRotation", false},
        {"flipX", false},
        {"flipY", false},
        {"shapePosition.x", 0.0},
        {"shapePosition.y", 0.0},
        {"shapePosition.z", 0.0},
        {"shapeScale.x", 1.0},
        {"shapeScale.y", 1.0},
        {"shapeScale.z", 1.0},
        {"randomSpawnPoint", true},
        {"scaleOverTime", true},
        {"scaleOverTimeStartingScale", 1.0},
        {"scaleOverTimeEndingScale", 1.0},
        {"scaleLerp", false},
        {"scaleLerpSpeed", 1.0},
        {"scaleMin", 0.0},
        {"scaleMax", 1.0},
        {"velOverTime", true},
        {"velocityLinear.x", 0.0},
        {"velocityLinear.y", 0.0},
        {"velocityLinear.z", 0.0},
        {"gravityModifier", 1.0},
        {"rotationOverTime", false},
        {"rotationOverTimeAngle", 30.0},
        {"particletoSpawn", 0},
        {"duration", 5.0},
        {"startDelay", 0.0},
        {"looping", true},
        {"coolingDown", false},
        {"emission", true},
        {"emissionOverTime", 20.0},
        {"emitterVelocity", 0},
        {"randomVel", true},
        {"minVel", -1.0},
        {"maxVel", 1.0},
        {"shapeRandom", false},
        {"minAng", -180.0},
        {"maxAng", 180.0},
        {"sway", false},
        {"swaySpeed", 1.0},
        {"swayDist", 50.0},
        {"swayEase", 1.0},
        {"AABBminx", 0.0},
        {"AABBminy", 0.0},
        {"AABBmaxx", 0.0},
        {"AABBmaxy", 0.0},
        {"frames", 1},
        {"animSpeed", 1.0},
        {"animLoop", true},
        {"AABBisVisible", true},
        {"isEnabled", true},
    };
    return table;
}

// An object in which every key differs from its default and from every other key, so a
// value read into the wrong setting or written under the wrong key shows up.
Json::Value everyKeyChanged() {
    Json::Value o(Json::objectValue);
    // i is 1 for the first entry, so each number gets its own offset. maxParticles, the tenth
    // entry, becomes 100 + 1000 + 10 = 1110, and startDir.y, the eighteenth, becomes 1.0 + 0.25 *
    // 18 = 5.5; quarter steps stay exact in float.
    int i = 0;
    for (const auto& [key, value] : defaults()) {
        ++i;
        // Bool is tested first and uint before int, because only the JSON type decides which
        // changed value a key gets; texture.depth is the one uint entry and gets 3u.
        if (value.isBool())
            o[key] = !value.asBool();
        else if (value.isString())
            o[key] = "leaf.png";
        else if (value.type() == Json::uintValue)
            o[key] = 3u;
        else if (value.type() == Json::intValue)
            o[key] = value.asInt() + 1000 + i;
        else
            o[key] = value.asDouble() + 0.25 * i;
    }
    return o;
}

// Serializes into an empty entity object and returns only the emitter's member, or a null value if
// serialize wrote none, so tests compare the emitter's own keys.
Json::Value written(const ParticleEmitter& e) {
    Json::Value entity(Json::objectValue);
    e.serialize(entity);
    return entity[MEMBER];
}

class ParticleEmitterTest : public testsupport::ComponentFixture {
protected:
    // The emitter that reading object in the mode leaves on a fresh entity (in prefab mode,
    // on an entity that already has a default emitter).
    ParticleEmitter* read(ReadMode mode, const Json::Value& object) {
        // Each call takes a new entity from the fixture, so an emitter found on it came from this
        // read alone.
        Entity& e = make();
        ReadContext ctx;
        ctx.mode = mode;
        ctx.where = "res/json/BP/PS_Leaf.json";
        switch (mode) {
        case ReadMode::Full:
            // The full reader attaches the emitter itself, while the blueprint reader returns one
            // that the caller must add.
            ParticleEmitter::readFull(e, object, ctx);
            break;
        case ReadMode::Blueprint:
            e.addComponent(ParticleEmitter::readBlueprint(e, object, ctx));
            break;
        case ReadMode::Prefab:
            // Prefab reading overrides an emitter that is already on the entity, as a blueprint's
            // clone carries, so a default one is added first.
            e.addComponent(tork::allocateComponent<ParticleEmitter>(&e));
            ParticleEmitter::readPrefab(e, object, ctx);
            break;
        }
        return e.getComponent<ParticleEmitter>();
    }
    // The settings alone, without the start of a run that the full reader adds (which builds a
    // pool and clears coolingDown).
    ParticleEmitter* settings(const Json::Value& object) {
        Entity& e = make();
        auto* emitter = tork::allocateComponent<ParticleEmitter>(&e);
        emitter->deserialize(object, "res/json/BP/PS_Leaf.json");
        e.addComponent(emitter);
        return emitter;
    }
};

TEST_F(ParticleEmitterTest, ANewEmitterWritesEveryKeyWithItsDefaultAndType) {
    const ParticleEmitter emitter(nullptr);
    const Json::Value object = written(emitter);
    ASSERT_TRUE(object.isObject());
    EXPECT_EQ(object.size(), defaults().size());
    // Pins the count itself, so a key added to both serialize and the table must change this
    // number too.
    EXPECT_EQ(defaults().size(), 71u);
    for (const auto& [key, value] : defaults()) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(object.isMember(key));
        EXPECT_EQ(object[key], value);
        EXPECT_EQ(object[key].type(), value.type());
    }
}

TEST_F(ParticleEmitterTest, EveryKeySurvivesReadWriteRead) {
    const Json::Value input = everyKeyChanged();
    // Uses settings rather than the full reader, so coolingDown comes back exactly as it was
    // given.
    ParticleEmitter* first = settings(input);
    ASSERT_NE(first, nullptr);
    const Json::Value out = written(*first);
    for (const auto& [key, value] : defaults()) {
        SCOPED_TRACE(key);
        EXPECT_EQ(out[key], input[key]);
        EXPECT_EQ(out[key].type(), value.type());
    }
    // A few settings by name, so the table is not only consistent with itself.
    EXPECT_EQ(first->textureName, "leaf.png");
    EXPECT_EQ(first->textureDepth, 3u);
    EXPECT_FALSE(first->isEnabled);
    EXPECT_TRUE(first->sway);
    // An exact float comparison holds because the generated value, 0.25 * 66 = 16.5 for AABBmaxy,
    // is exact in float.
    EXPECT_EQ(first->aabbMax.y, static_cast<float>(input["AABBmaxy"].asDouble()));
    EXPECT_EQ(first->startDir.y, static_cast<float>(input["startDir.y"].asDouble()));

    // Reading the written object and writing it again must give the same object, so a second round
    // changes nothing.
    ParticleEmitter* second = settings(out);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(written(*second), out);
}

TEST_F(ParticleEmitterTest, ReadingModes) {
    Json::Value partial(Json::objectValue);
    partial["maxParticles"] = 12;
    partial["texture.name"] = "dust.png";
    partial["isEnabled"] = true;
    const struct {
        const char* label;
        ReadMode mode;
        Json::Value object;
        int maxParticles;
        std::string texture;
        bool enabled;
    } cases[] = {
        // Keys the object lacks keep the defaults the emitter was built with.
        {"full, partial object", ReadMode::Full, partial, 12, "dust.png", true},
        {"full, no members", ReadMode::Full, Json::Value(Json::objectValue), 100, "", true},
        {"blueprint starts disabled", ReadMode::Blueprint, partial, 12, "dust.png", false},
        {"prefab overrides the clone", ReadMode::Prefab, partial, 12, "dust.png", true},
        // Without the object a prefab entry keeps the blueprint's settings.
        {"prefab without the object", ReadMode::Prefab, Json::Value(), 100, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ParticleEmitter* e = read(c.mode, c.object);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->getGameObject(), entities.back());
        EXPECT_EQ(e->maxParticles, c.maxParticles);
        EXPECT_EQ(e->textureName, c.texture);
        // The blueprint row gives false although partial sets isEnabled to true; the other rows
        // keep true.
        EXPECT_EQ(e->isEnabled, c.enabled);
        // No row sets emissionOverTime, so every mode must keep the default of 20.
        EXPECT_EQ(e->emissionOverTime, 20.0f);
    }
}

TEST_F(ParticleEmitterTest, APrefabEntryWithoutTheObjectKeepsEverySetting) {
    // The blueprint's emitter holds every changed value, so a reset to defaults by the prefab
    // reader would show in the comparison.
    Entity& blueprint = make();
    blueprint.name = "PS_Leaf";
    blueprint.isBlueprint = true;
    ReadContext ctx;
    ctx.mode = ReadMode::Blueprint;
    blueprint.addComponent(ParticleEmitter::readBlueprint(blueprint, everyKeyChanged(), ctx));
    ASSERT_NE(blueprint.getComponent<ParticleEmitter>(), nullptr);

    // Copies the blueprint entity and keeps it in entities like those from make;
    // setComponentsOwner points the copied components at the clone, which the last check confirms.
    Entity* clone = tork::memory::create<Entity>(blueprint);
    entities.push_back(clone);
    clone->setComponentsOwner(clone);
    const Json::Value before = written(*clone->getComponent<ParticleEmitter>());

    Json::Value entry(Json::objectValue);
    entry["Prefab"] = "PS_Leaf";
    ctx.mode = ReadMode::Prefab;
    ctx.entry = &entry;
    // entry has no member under MEMBER, so the reader gets a null value, as a level entry that
    // names only the prefab would give.
    ParticleEmitter::readPrefab(*clone, entry[MEMBER], ctx);
    EXPECT_EQ(written(*clone->getComponent<ParticleEmitter>()), before);
    EXPECT_EQ(clone->getComponent<ParticleEmitter>()->getGameObject(), clone);
}

TEST_F(ParticleEmitterTest, PrefabOnACloneWithoutAnEmitterDoesNothing) {
    Entity& e = make();
    ParticleEmitter::readPrefab(e, everyKeyChanged(), ReadContext());
    EXPECT_EQ(e.getComponent<ParticleEmitter>(), nullptr);
    EXPECT_TRUE(e.getComponents().empty());
}

TEST_F(ParticleEmitterTest, BadValuesAreReportedInOneLineAndKeepTheirSetting) {
    // Three keys have the wrong JSON type for their setting (text for an int, a negative for an
    // unsigned, an array for a bool), and the valid startSpeed must still be read.
    Json::Value wrong(Json::objectValue);
    wrong["maxParticles"] = "many";
    wrong["texture.depth"] = -1;
    wrong["looping"] = Json::Value(Json::arrayValue);
    wrong["startSpeed"] = 8.0;
    testing::internal::CaptureStderr();
    ParticleEmitter* e = read(ReadMode::Full, wrong);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->maxParticles, 100);
    EXPECT_EQ(e->textureDepth, 2u);
    EXPECT_TRUE(e->looping);
    EXPECT_EQ(e->startSpeed, 8.0f);
    // One line for each bad key; each must name its key, and the file path must appear as well.
    EXPECT_EQ(tork::test::countLines(err), 3) << err;
    for (const char* text : {"maxParticles", "texture.depth", "looping", "res/json/BP/PS_Leaf.json"})
        EXPECT_NE(err.find(text), std::string::npos) << text << " in " << err;

    // A non-object in place of the emitter's object gives one line naming the member in every
    // mode, and leaves the emitter at its defaults.
    for (ReadMode mode : {ReadMode::Full, ReadMode::Blueprint, ReadMode::Prefab}) {
        testing::internal::CaptureStderr();
        e = read(mode, Json::Value("leaves"));
        err = testing::internal::GetCapturedStderr();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->maxParticles, 100);
        EXPECT_EQ(tork::test::countLines(err), 1) << err;
        EXPECT_NE(err.find(MEMBER), std::string::npos) << err;
    }
}

TEST_F(ParticleEmitterTest, CloneIsASeparateCopyWithEverySetting) {
    ParticleEmitter* source = settings(everyKeyChanged());
    ASSERT_NE(source, nullptr);
    Entity& e = *entities.back();
    // The copy keeps the source's owner entity but is a separate object attached to nothing, so
    // the test destroys it itself.
    auto* copy = static_cast<ParticleEmitter*>(source->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->getGameObject(), &e);
    EXPECT_EQ(written(*copy), written(*source));
    copy->textureName = "other.png";
    copy->startScale.x = -4.0f;
    EXPECT_EQ(source->textureName, "leaf.png");
    EXPECT_NE(source->startScale.x, -4.0f);
    tork::memory::destroy(copy);
}

} // namespace

/*
 * Tests the Renderer component without a GPU: how its quad's corners follow a transform, how
 * animation frames, tint and water values reach every vertex, and how texture states map animation
 * or button states to textures. Most of the cases cover the JSON side: the full object a renderer
 * writes, the smaller object a blueprint instance writes, and the three readers (readFull,
 * readBlueprint, readPrefab) that build or patch a renderer from such objects. Fixture helpers
 * make plain entities, blueprints and blueprint clones, and errorLines counts the error lines
 * logged while a lambda runs. That count is how the tests show a bad value is reported once and
 * then skipped or replaced. Shaders are compared by name through the ShaderRegistry singleton
 * rather than by id.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "entity/ReadContext.h"
#include "entity/Transform.h"
#include "graphics/Animation.h"
#include "graphics/QuadMesh.h"
#include "graphics/Renderer.h"
#include "graphics/ShaderRegistry.h"
#include "graphics/TextureStore.h"
#include "support/ComponentFixture.h"
#include "support/TestText.h"

using tork::allocateComponent;
using tork::Entity;
using tork::QuadMesh;
using tork::ReadContext;
using tork::ReadMode;
using tork::Renderer;
using tork::ShaderRegistry;

using tork::test::parseJson;

namespace {

unsigned shaderId(const char* name) {
    return ShaderRegistry::getInstance().getShaderId(name);
}

// Turns the renderer's shader id back into a registry name, so expectations read as shader names
// rather than ids.
std::string shaderOf(const Renderer& r) {
    return ShaderRegistry::getInstance().getShaderName(r.quad.shaderId);
}

// Builds the read context every reader takes; `where` is the level path that error lines quote,
// which the unknown-name test searches for.
ReadContext context(ReadMode mode, const Json::Value* entry = nullptr, bool ui = false) {
    ReadContext ctx;
    ctx.mode = mode;
    ctx.uiMode = ui;
    ctx.entry = entry;
    ctx.where = "res/json/levels/test.json";
    return ctx;
}

// make, makeBlueprint, cloneOf and errorLines used below come from this ComponentFixture base.
class RendererTest : public testsupport::ComponentFixture {
protected:
    // Defaults match the tile constructor's: BasicTexShader, layer 1, type ENTITY. The reference
    // returned is to whatever renderer the entity now holds, not to r itself.
    Renderer& addRenderer(Entity& e, const std::string& file, float w, float h,
                          const char* shader = "BasicTexShader", int layer = 1, int type = tork::ENTITY) {
        Renderer* r = allocateComponent<Renderer>(&e, file, w, h, std::string(shader), layer, type);
        e.addComponent(r);
        return *e.getComponent<Renderer>();
    }

    // Reads entry["RendererComponent"] as a full level entry into a new entity.
    Entity& readFullEntry(const Json::Value& entry, bool ui = false) {
        // Each call makes a new entity. The whole entry goes in as ctx.entry while readFull gets
        // only its RendererComponent object, so rules that look at sibling keys such as
        // TextComponent can see them.
        Entity& e = make("read");
        const ReadContext ctx = context(ReadMode::Full, &entry, ui);
        Renderer::readFull(e, entry["RendererComponent"], ctx);
        return e;
    }
};

// ---------------------------------------------------------------- quad and construction

TEST_F(RendererTest, QuadCornersAreScaledThenTurnedAboutTheCentre) {
    QuadMesh q(0, 0, 100.0f, 50.0f);
    // Scale 2 on x only: half-width 50 becomes 100, so x spans 10 - 100 = -90 to 110, and y spans
    // 20 - 25 = -5 to 45.
    q.updateVertices(tork::Vec3(10.0f, 20.0f, 3.0f), 0.0f, 2.0f, 1.0f);
    const float expected[4][2] = {{-90.0f, -5.0f}, {110.0f, -5.0f}, {110.0f, 45.0f}, {-90.0f, 45.0f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q.vertices[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(q.vertices[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(q.vertices[i].z, 3.0f);
        EXPECT_FLOAT_EQ(q.vertices[i].w, 1.0f);
    }
    // A quarter turn after the stretch: corner 0's offset (-100, -25) turns to (25, -100), which
    // lands at (35, -80) once the position (10, 20) is added.
    q.updateVertices(tork::Vec3(10.0f, 20.0f, 3.0f), 1.5707963267948966f, 2.0f, 1.0f);
    EXPECT_NEAR(q.vertices[0].x, 35.0f, 1e-4);
    EXPECT_NEAR(q.vertices[0].y, -80.0f, 1e-4);
    // The corners' u and v stay at their defaults, 1 on corner 2 and corner 3, so updateVertices
    // writes positions only.
    EXPECT_EQ(q.vertices[2].u, 1.0f) << "texture coordinates are not touched";
    EXPECT_EQ(q.vertices[3].v, 1.0f);
}

// The same corner rule, reached through Renderer::updateQuad from a Transform, which is the
// per-frame path.
TEST_F(RendererTest, CornerTableFromTheTransformEachFrame) {
    Entity& e = make("corners");
    Renderer& r = addRenderer(e, "", 100.0f, 50.0f);
    const float halfTurn = 3.14159265358979f;
    struct Case {
        const char* label;
        float x, y, z, rotation, sx, sy;
        float corners[4][2]; // bottom-left, bottom-right, top-right, top-left
    } cases[] = {
        {"at rest", 0, 0, 1, 0, 1, 1, {{-50, -25}, {50, -25}, {50, 25}, {-50, 25}}},
        {"moved and stretched", 10, 20, 3, 0, 2, 1, {{-90, -5}, {110, -5}, {110, 45}, {-90, 45}}},
        {"stretched, then a quarter turn",
         10,
         20,
         3,
         halfTurn / 2,
         2,
         1,
         {{35, -80}, {35, 120}, {-15, 120}, {-15, -80}}},
        {"mirrored and half turned", 0, 0, -2, halfTurn, 1, -1, {{50, -25}, {-50, -25}, {-50, 25}, {50, 25}}},
        {"scaled to nothing", 7, 8, 1, 0.3f, 0, 0, {{7, 8}, {7, 8}, {7, 8}, {7, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The Transform constructor takes x, y, rotation and the two scales; z is set on its own
        // afterwards and must reach every corner unchanged.
        tork::Transform t(&e, c.x, c.y, c.rotation, c.sx, c.sy);
        t.position.z = c.z;
        r.updateQuad(t);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(r.quad.vertices[i].x, c.corners[i][0], 1e-4) << i;
            EXPECT_NEAR(r.quad.vertices[i].y, c.corners[i][1], 1e-4) << i;
            EXPECT_EQ(r.quad.vertices[i].z, c.z);
            EXPECT_EQ(r.quad.vertices[i].w, 1.0f);
        }
    }
}

// A four-frame WALK strip cuts u into quarters. Frame 2, for example, covers u 0.5 to 0.75 across
// the whole height, v 0 to 1.
TEST_F(RendererTest, EachFrameOfAStripShowsItsOwnSlice) {
    Entity& e = make("strip");
    Renderer& r = addRenderer(e, "", 64.0f, 64.0f);
    tork::AnimationMap map;
    tork::addAnimation(map, tork::animation::WALK, 4, 0.1f, true);
    const std::vector<tork::FrameUV>& frames = map.at(tork::animation::WALK).frameUVs;
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        r.setFrameUVs(frames[static_cast<std::size_t>(f)]);
        const float left = f / 4.0f, right = (f + 1) / 4.0f;
        const float expected[4][2] = {{left, 0}, {right, 0}, {right, 1}, {left, 1}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(r.quad.vertices[i].u, expected[i][0]) << i;
            EXPECT_FLOAT_EQ(r.quad.vertices[i].v, expected[i][1]) << i;
        }
    }
    // updateQuad is never called here, so corner 2 still sits at half the width, 32, where
    // construction placed it.
    EXPECT_EQ(r.quad.vertices[2].x, 32.0f) << "the frame leaves positions alone";
}

// All three constructor forms must end the same way: one texture state (state 0) naming the file,
// a matching stateTextures entry, and that texture on the quad.
TEST_F(RendererTest, EveryConstructorFormGivesOneMainStateShownOnAWhiteOpaqueQuad) {
    Entity& e = make("quad");
    // The id the store hands back for this file must be the one each renderer put on its quad and
    // in stateTextures.
    const unsigned a = tork::getTextureId("res/graphics/rt_a.png");
    struct Case {
        const char* label;
        Renderer r;
        const char* shader;
        int layer;
        int type;
    } cases[] = {
        {"file form",
         Renderer(&e, std::string("res/graphics/rt_a.png"), 4.0f, 2.0f, std::string("WaterShader"), 0,
                  tork::BUTTON),
         "WaterShader", 0, tork::BUTTON},
        {"tile form", Renderer(&e, std::string("res/graphics/rt_a.png"), 4.0f, 2.0f), "BasicTexShader", 1,
         tork::ENTITY},
        {"C-string form", Renderer(&e, "res/graphics/rt_a.png", 4.0f, 2.0f, "UIShader", 2, tork::TIMER),
         "UIShader", 2, tork::TIMER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Renderer& r = c.r;
        EXPECT_EQ(r.getGameObject(), &e);
        // textureStates is the ordered list of state-file pairs; stateTextures maps a state to its
        // texture id.
        ASSERT_EQ(r.textureStates.size(), 1u);
        EXPECT_EQ(r.textureStates[0].state, 0);
        EXPECT_EQ(r.textureStates[0].file, "res/graphics/rt_a.png");
        EXPECT_EQ(r.stateTextures.size(), 1u);
        EXPECT_EQ(r.stateTextures.at(0), a);
        EXPECT_EQ(r.quad.textureId, a);
        EXPECT_EQ(shaderOf(r), c.shader);
        EXPECT_EQ(r.quad.layer, c.layer);
        EXPECT_EQ(r.type, c.type);
        EXPECT_TRUE(r.getActive());
        EXPECT_EQ(r.getTextureState(), 0);
        EXPECT_FLOAT_EQ(r.quad.width, 4.0f);
        EXPECT_FLOAT_EQ(r.getHeight(), 2.0f);
        for (const tork::QuadVertex& v : r.quad.vertices) {
            EXPECT_EQ(v.alpha, 1.0f);
            // A sum of 3 across the channels is how this loop checks for the white default.
            EXPECT_EQ(v.r + v.g + v.b, 3.0f);
        }
        // Default water values are set by every constructor, whatever its shader.
        EXPECT_FLOAT_EQ(r.quad.waterAmplitude, 0.009f);
        EXPECT_FLOAT_EQ(r.quad.waterNoise, 0.45f);
    }
    // A null file and a null shader give exactly one error line; the quad gets texture id 0 and
    // the shader falls back to BasicTexShader.
    EXPECT_EQ(errorLines([&] {
                  Renderer none(&e, nullptr, 1.0f, 1.0f, nullptr, 1, 0);
                  EXPECT_EQ(none.quad.textureId, 0u) << "a null file name reads as empty";
                  EXPECT_EQ(shaderOf(none), "BasicTexShader");
              }),
              1);
}

// ---------------------------------------------------------------- texture states and appearance

TEST_F(RendererTest, TextureStatesRepointTheFirstEntryOrAppend) {
    Entity& e = make("states");
    Renderer& r = addRenderer(e, "res/rt_a.png", 1, 1);
    const unsigned b = tork::getTextureId("res/rt_b.png");
    // State 0 already exists, so adding it again repoints the first entry instead of appending.
    // The shown texture changes only when setTextureState next runs.
    r.addTextureState("res/rt_b.png", 0);
    EXPECT_EQ(r.quad.textureId, tork::getTextureId("res/rt_a.png")) << "adding does not change what is shown";
    EXPECT_EQ(r.setTextureState(0), 0);
    EXPECT_EQ(r.quad.textureId, b);
    ASSERT_EQ(r.textureStates.size(), 1u);
    EXPECT_EQ(r.textureStates[0].file, "res/rt_b.png");

    // A new state appends. getTextureFile then finds it by state, gives nullptr for a state with
    // no entry, and getTextureFileAt reads by list position.
    r.addTextureState("res/rt_walk.png", tork::animation::WALK);
    EXPECT_STREQ(r.getTextureFile(tork::animation::WALK), "res/rt_walk.png");
    EXPECT_EQ(r.getTextureFile(tork::animation::JUMP), nullptr);
    EXPECT_EQ(r.getTextureFileNames().size(), 2u);
    EXPECT_EQ(r.getTextureFileAt(1), "res/rt_walk.png");
    // An index past either end gives an empty name and one error line.
    EXPECT_EQ(errorLines([&] { EXPECT_EQ(r.getTextureFileAt(2), ""); }), 1);
    EXPECT_EQ(errorLines([&] { EXPECT_EQ(r.getTextureFileAt(-1), ""); }), 1);

    // Selecting a state with no entry is accepted and returned as is; the quad then shows texture
    // id 0.
    EXPECT_EQ(r.setTextureState(5), 5);
    EXPECT_EQ(r.quad.textureId, 0u);
    EXPECT_EQ(r.getTextureState(), 5);
}

TEST_F(RendererTest, ColourTransparencyWaterAndFrameReachEveryVertex) {
    Entity& e = make("look");
    Renderer& r = addRenderer(e, "", 1, 1);
    r.setRGB(1.0f, 0.0f, 0.0f);
    r.setTransparency(0.5f);
    // A FrameUV holds eight floats, u then v for each corner in the order bottom-left,
    // bottom-right, top-right, top-left. That is why corner 1's u is 0.5 and corner 3's v is 1.
    r.setFrameUVs(tork::FrameUV{{0.25f, 0.0f, 0.5f, 0.0f, 0.5f, 1.0f, 0.25f, 1.0f}});
    for (const tork::QuadVertex& v : r.quad.vertices) {
        EXPECT_EQ(v.r, 1.0f);
        EXPECT_EQ(v.g, 0.0f);
        EXPECT_EQ(v.alpha, 0.5f);
    }
    EXPECT_EQ(r.quad.vertices[1].u, 0.5f);
    EXPECT_EQ(r.quad.vertices[3].v, 1.0f);
    // Arguments go amplitude, frequency, height, noise, speed, as the checks below read them back.
    r.setWaterParameters(1, 2, 3, 4, 5);
    EXPECT_EQ(r.quad.waterAmplitude, 1.0f);
    EXPECT_EQ(r.quad.waterFrequency, 2.0f);
    EXPECT_EQ(r.quad.waterHeight, 3.0f);
    EXPECT_EQ(r.quad.waterNoise, 4.0f);
    EXPECT_EQ(r.quad.waterSpeed, 5.0f);
}

// setActive walks down through the children that carry a Renderer; a child without one ends that
// branch, even if its own children have renderers.
TEST_F(RendererTest, SetActiveReachesDescendantsThroughRenderersOnly) {
    Entity& parent = make("parent");
    Entity& child = make("child");
    Entity& grandchild = make("grandchild");
    Entity& bare = make("bare");
    Entity& underBare = make("underBare");
    Renderer& pr = addRenderer(parent, "", 1, 1);
    Renderer& cr = addRenderer(child, "", 1, 1);
    Renderer& gr = addRenderer(grandchild, "", 1, 1);
    Renderer& ur = addRenderer(underBare, "", 1, 1);
    ASSERT_TRUE(parent.addChild(&child));
    ASSERT_TRUE(child.addChild(&grandchild));
    ASSERT_TRUE(parent.addChild(&bare));
    ASSERT_TRUE(bare.addChild(&underBare));
    grandchild.children.push_back(&parent); // a hand-made cycle must not loop for ever

    pr.setActive(false);
    EXPECT_FALSE(pr.getActive());
    EXPECT_FALSE(cr.getActive());
    EXPECT_FALSE(gr.getActive());
    EXPECT_TRUE(ur.getActive()) << "a child without a Renderer stops the walk";
    EXPECT_TRUE(parent.getActive()) << "the entity's own flag is not the Renderer's";
    // Removes the hand-made cycle so nothing run after the test walks it.
    grandchild.children.clear();
}

TEST_F(RendererTest, CloneIsASeparateEqualCopyWithTheSameOwner) {
    Entity& e = make("orig");
    Renderer& r = addRenderer(e, "res/rt_c.png", 3, 4, "WaterShader", 2, tork::BUTTON);
    r.addTextureState("res/rt_pressed.png", tork::PRESSED);
    r.setWaterParameters(1, 2, 3, 4, 5);
    // clone returns a base Component pointer, hence the cast.
    auto* copy = static_cast<Renderer*>(r.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &r);
    EXPECT_EQ(copy->getGameObject(), &e);
    Json::Value a, b;
    r.serialize(a);
    copy->serialize(b);
    // Equal serialized objects stand for equal values; the owner is shared, but the table and the
    // object are new.
    EXPECT_EQ(a, b);
    EXPECT_EQ(copy->stateTextures, r.stateTextures);
    copy->addTextureState("res/rt_other.png", tork::UNPRESSED);
    EXPECT_EQ(r.textureStates.size(), 2u) << "the copy's table is its own";
    // The copy belongs to no entity here, so the test destroys it itself.
    tork::memory::destroy(copy);
}

// ---------------------------------------------------------------- writing

TEST_F(RendererTest, FullFormWritesEveryKeyWithFilesFromTheirResFolder) {
    Entity& e = make("full");
    // A path with a "res" folder anywhere in it is written from that folder on, so absolute paths
    // from different machines end up alike.
    Renderer& r = addRenderer(e, "C:/game/res/graphics/a.png", 8, 6, "UIShader", 2, tork::BUTTON);
    r.addTextureState("/home/fresh/res/graphics/b.png", tork::PRESSED);
    r.addTextureState("myres/c.png", tork::UNPRESSED);
    Json::Value entity;
    r.serialize(entity);
    const Json::Value& o = entity["RendererComponent"];
    EXPECT_EQ(o["active"], true);
    EXPECT_EQ(o["width"].asDouble(), 8.0);
    EXPECT_EQ(o["filename"], "res/graphics/a.png");
    EXPECT_EQ(o["shader"], "UIShader");
    // A non-negative depth is written as an unsigned integer; the round-trip test shows a negative
    // one written as a signed value.
    EXPECT_TRUE(o["depth"].isUInt());
    EXPECT_EQ(o["depth"].asUInt(), 2u);
    EXPECT_EQ(o["type"], "BUTTON");
    ASSERT_TRUE(o["shaderinfo"].isArray()) << "every shader but the default writes its water values";
    ASSERT_EQ(o["shaderinfo"].size(), 1u);
    // The water values are filed crosswise: "Height" holds the noise (default 0.45) and "Noise"
    // holds the height.
    EXPECT_FLOAT_EQ(o["shaderinfo"][0]["Height"].asFloat(), 0.45f) << "\"Height\" carries the noise value";
    EXPECT_FLOAT_EQ(o["shaderinfo"][0]["Noise"].asFloat(), 0.1f);
    const Json::Value& states = o["textureStates"];
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0]["state"], "DEFAULT");
    EXPECT_EQ(states[1]["state"], "PRESSED");
    EXPECT_EQ(states[1]["filename"], "res/graphics/b.png");
    EXPECT_EQ(states[2]["filename"], "myres/c.png") << "\"res\" inside a folder name is not the res folder";

    Entity& plain = make("plain");
    Json::Value basic;
    addRenderer(plain, "res/a.png", 1, 1).serialize(basic);
    // The default shader writes no shaderinfo at all.
    EXPECT_FALSE(basic["RendererComponent"].isMember("shaderinfo"));
}

TEST_F(RendererTest, PrefabInstanceWritesOnlyWhatDiffersFromItsBlueprint) {
    Entity& bp = makeBlueprint("Fox");
    addRenderer(bp, "res/fox.png", 10, 10, "WaterShader", 1, tork::ENTITY);
    // A clone of an unchanged blueprint writes only the keys that are always written; the shape
    // keys are left out because they match the blueprint.
    Entity& same = cloneOf(bp);
    Json::Value sameOut;
    same.getComponent<Renderer>()->serialize(sameOut);
    const Json::Value& s = sameOut["RendererComponent"];
    for (const char* key : {"width", "height", "active", "type", "textureStates"})
        EXPECT_TRUE(s.isMember(key)) << key;
    for (const char* key : {"filename", "depth", "shader", "shaderinfo"})
        EXPECT_FALSE(s.isMember(key)) << key;

    Entity& changed = cloneOf(bp);
    Renderer& cr = *changed.getComponent<Renderer>();
    // Any value that differs from the blueprint is written, and the file name is kept as stored
    // rather than cut back to its res folder.
    cr.textureStates[0].file = "C:/game/res/other.png";
    cr.quad.layer = 3;
    cr.quad.shaderId = shaderId("UIShader");
    Json::Value out;
    cr.serialize(out);
    const Json::Value& o = out["RendererComponent"];
    EXPECT_EQ(o["filename"], "C:/game/res/other.png") << "a prefab instance writes names uncut";
    EXPECT_EQ(o["textureStates"][0]["filename"], "C:/game/res/other.png");
    EXPECT_EQ(o["depth"].asInt(), 3);
    EXPECT_EQ(o["shader"], "UIShader");
    EXPECT_FALSE(o.isMember("shaderinfo"));

    Entity& orphan = make("orphan");
    // An instance whose prefab name finds no blueprint has nothing to compare against, so it
    // writes the full form.
    orphan.prefabName = "NoSuchBlueprint";
    Json::Value orphanOut;
    addRenderer(orphan, "res/x.png", 1, 1).serialize(orphanOut);
    EXPECT_TRUE(orphanOut["RendererComponent"].isMember("depth")) << "no blueprint: the full form";
}

TEST_F(RendererTest, ValuesWithoutANameAreReportedAndLeftOutWhenWriting) {
    Entity& e = make("odd");
    Renderer& r = addRenderer(e, "res/odd.png", 1, 1);
    r.addTextureState("res/unused.png", 2); // 2 names no animation state
    Json::Value out;
    // The state cannot be named, so it is reported once and dropped. What remains is the main
    // state, which an ENTITY names "IDLE" (a BUTTON names it "DEFAULT", as in the full-form test).
    EXPECT_EQ(errorLines([&] { r.serialize(out); }), 1);
    ASSERT_EQ(out["RendererComponent"]["textureStates"].size(), 1u);
    EXPECT_EQ(out["RendererComponent"]["textureStates"][0]["state"], "IDLE");

    r.type = 7;
    Json::Value typeless;
    // With no name for type 7, neither the type nor any state can be named: one line for the type,
    // one for each of the two states, and none of them written.
    EXPECT_EQ(errorLines([&] { r.serialize(typeless); }), 3) << "the type, then each of its two states";
    EXPECT_FALSE(typeless["RendererComponent"].isMember("type"));
    EXPECT_EQ(typeless["RendererComponent"]["textureStates"].size(), 0u);
}

// ---------------------------------------------------------------- reading, full mode

TEST_F(RendererTest, FullRoundTripKeepsEveryValueIncludingWaterAndNegativeLayers) {
    struct Case {
        const char* shader;
        int layer;
        int type;
    } cases[] = {
        {"WaterShader", -2, tork::ENTITY},
        {"WaterShader", 3, tork::TIMER},
        {"LineShader", 0, tork::BUTTON},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shader) + " " + std::to_string(c.layer));
        Entity& e = make("water");
        Renderer& r = addRenderer(e, "res/graphics/w.png", 640, 120, c.shader, c.layer, c.type);
        // Only water quads use, and read back, their wave values.
        const bool water = std::string(c.shader) == "WaterShader";
        // Only the water shader's quads get wave values set, because only they read them back.
        if (water) r.setWaterParameters(0.0123f, 45.5f, 0.321f, 0.654f, 2.5f);
        r.addTextureState("res/graphics/w2.png", 1);
        // The renderer's own flag is what serialize writes as "active", here false.
        r.setActive(false);
        Json::Value first;
        r.serialize(first);
        // A negative depth must be written as a signed integer so that reading it keeps the sign.
        if (c.layer < 0) {
            EXPECT_EQ(first["RendererComponent"]["depth"].asInt(), c.layer);
        }

        Entity& back = readFullEntry(first);
        Renderer* rb = back.getComponent<Renderer>();
        ASSERT_NE(rb, nullptr);
        // A full read puts "active" on the entity and leaves the renderer active.
        EXPECT_FALSE(back.active) << "\"active\" goes to the entity";
        EXPECT_TRUE(rb->getActive());
        EXPECT_EQ(rb->quad.layer, c.layer);
        if (water) {
            EXPECT_EQ(rb->quad.waterAmplitude, 0.0123f);
            EXPECT_EQ(rb->quad.waterFrequency, 45.5f);
            EXPECT_EQ(rb->quad.waterHeight, 0.321f);
            EXPECT_EQ(rb->quad.waterNoise, 0.654f);
            EXPECT_EQ(rb->quad.waterSpeed, 2.5f);
        }
        // The renderer has to be made inactive again so the second write carries the same
        // "active": false as the first.
        rb->setActive(false);
        Json::Value second;
        rb->serialize(second);
        EXPECT_EQ(first, second);
    }
}

TEST_F(RendererTest, FullModeShaderDepthTypeAndActiveRules) {
    struct Case {
        const char* label;
        const char* entry;
        bool ui;
        const char* shader;
        int layer;
        int type;
        bool entityActive;
    } cases[] = {
        {"defaults", R"({"RendererComponent": {"filename": "res/a.png"}})", false, "BasicTexShader", 1,
         tork::ENTITY, true},
        {"named",
         R"({"RendererComponent": {"shader": "LineShader", "depth": 0, "type": "TIMER", "active": true}})",
         false, "LineShader", 0, tork::TIMER, true},
        {"ui", R"({"RendererComponent": {"shader": "WaterShader", "active": false}})", true, "UIShader", 1,
         tork::ENTITY, false},
        {"text in ui", R"({"RendererComponent": {"shader": "WaterShader"}, "TextComponent": {}})", true,
         "BasicTexShader", 1, tork::ENTITY, true},
        {"legacy unsigned depth", R"({"RendererComponent": {"depth": 4294967295}})", false, "BasicTexShader",
         -1, tork::ENTITY, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Json::Value entry = parseJson(c.entry);
        Entity& e = readFullEntry(entry, c.ui);
        const Renderer* r = e.getComponent<Renderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(shaderOf(*r), c.shader);
        EXPECT_EQ(r->quad.layer, c.layer);
        EXPECT_EQ(r->type, c.type);
        EXPECT_EQ(e.active, c.entityActive);
        // Whatever "active" says, a full read leaves the renderer active; only the entity's flag
        // follows the key.
        EXPECT_TRUE(r->getActive());
    }
}

TEST_F(RendererTest, ShaderInfoIsReadAsAnArrayOrAPlainObjectOnlyForWater) {
    // A lone object is taken like a one-element array.
    const Json::Value asObject = parseJson(R"({"RendererComponent": {"shader": "WaterShader",
        "shaderinfo": {"Amplitude": 1, "Frequency": 2, "Noise": 3, "Height": 4, "Speed": 5}}})");
    const Renderer* r = readFullEntry(asObject).getComponent<Renderer>();
    EXPECT_EQ(r->quad.waterAmplitude, 1.0f);
    EXPECT_EQ(r->quad.waterFrequency, 2.0f);
    EXPECT_EQ(r->quad.waterHeight, 3.0f) << "\"Noise\" holds the height, as the writer files it";
    EXPECT_EQ(r->quad.waterNoise, 4.0f);
    EXPECT_EQ(r->quad.waterSpeed, 5.0f);

    const Json::Value notWater = parseJson(R"({"RendererComponent": {"shader": "UIShader",
        "shaderinfo": [{"Amplitude": 1}]}})");
    // Only the water shader reads shaderinfo; a UI quad keeps the default amplitude 0.009.
    EXPECT_FLOAT_EQ(readFullEntry(notWater).getComponent<Renderer>()->quad.waterAmplitude, 0.009f);

    const Json::Value broken =
        parseJson(R"({"RendererComponent": {"shader": "WaterShader", "shaderinfo": [7]}})");
    // An array element that is not an object gives one error line.
    EXPECT_EQ(errorLines([&] { readFullEntry(broken); }), 1);
}

TEST_F(RendererTest, UnknownNamesAreReportedInOneLineAndSkipped) {
    struct Case {
        const char* label;
        const char* entry;
        std::size_t states;
    } cases[] = {
        {"unknown shader", R"({"RendererComponent": {"shader": "GlowShader"}})", 1},
        {"unknown type", R"({"RendererComponent": {"type": "SLIDER"}})", 1},
        {"unknown button state",
         R"({"RendererComponent": {"filename": "res/main.png", "type": "BUTTON", "textureStates": [
             {"state": "HOVER", "filename": "res/hover.png"}, {"state": "PRESSED", "filename": "res/p.png"}]}})",
         2},
        {"unknown anim state",
         R"({"RendererComponent": {"filename": "res/main.png", "textureStates": [
             {"state": "FLY", "filename": "res/fly.png"}]}})",
         1},
        {"wrong-typed width", R"({"RendererComponent": {"width": "wide"}})", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Json::Value entry = parseJson(c.entry);
        Entity* e = nullptr;
        std::string err;
        EXPECT_EQ(errorLines([&] { e = &readFullEntry(entry); }, &err), 1) << err;
        EXPECT_NE(err.find("test.json"), std::string::npos) << err;
        const Renderer* r = e->getComponent<Renderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(shaderOf(*r), "BasicTexShader");
        EXPECT_EQ(r->textureStates.size(), c.states);
        // Whatever the bad key was, the first state still carries the entry's "filename" value as
        // the reader found it.
        EXPECT_EQ(r->textureStates[0].file, entry["RendererComponent"]["filename"].asString())
            << "the main state is never overwritten";
    }
}

TEST_F(RendererTest, EntityTextureStatesNeedAStateAndTheStateEndsAtZero) {
    // An entry without a "state" is skipped without an error line. An IDLE entry (state 0) lands
    // on the main entry instead of adding one, so only WALK is appended.
    const Json::Value entry = parseJson(R"({"RendererComponent": {"filename": "res/m.png", "textureStates": [
        {"filename": "res/nostate.png"}, {"state": "IDLE", "filename": "res/m.png"},
        {"state": "WALK", "filename": "res/walk.png"}]}})");
    Entity* e = nullptr;
    EXPECT_EQ(errorLines([&] { e = &readFullEntry(entry); }), 0);
    const Renderer* r = e->getComponent<Renderer>();
    ASSERT_EQ(r->textureStates.size(), 2u);
    EXPECT_EQ(r->textureStates[1].state, tork::animation::WALK);
    // Reading never leaves another state selected: the quad shows state 0's texture.
    EXPECT_EQ(r->getTextureState(), 0);
    EXPECT_EQ(r->quad.textureId, tork::getTextureId("res/m.png"));
}

TEST_F(RendererTest, ASecondRendererIsRefusedAndTheFirstStays) {
    Entity& e = make("twice");
    const Json::Value first = parseJson(R"({"RendererComponent": {"filename": "res/first.png"}})");
    const Json::Value second = parseJson(R"({"RendererComponent": {"filename": "res/second.png"}})");
    const ReadContext ctx = context(ReadMode::Full);
    Renderer::readFull(e, first["RendererComponent"], ctx);
    // The second read is refused with one error line, and the renderer from the first read is
    // kept.
    EXPECT_EQ(errorLines([&] { Renderer::readFull(e, second["RendererComponent"], ctx); }), 1);
    EXPECT_EQ(e.getComponent<Renderer>()->textureStates[0].file, "res/first.png");
}

// ---------------------------------------------------------------- blueprint and prefab modes

TEST_F(RendererTest, BlueprintModeBuildsFromTheShapeKeysOnly) {
    // The blueprint reader uses file, shader, size, depth and type. It leaves active, shaderinfo
    // and textureStates at their defaults, which the checks below confirm.
    const Json::Value object = parseJson(R"({"filename": "res/bp.png", "shader": "WaterShader", "width": 5,
        "height": 6, "depth": 2, "type": "BUTTON", "active": false, "shaderinfo": [{"Amplitude": 9}],
        "textureStates": [{"state": "PRESSED", "filename": "res/p.png"}]})");
    Entity& bp = makeBlueprint("Bp");
    const ReadContext ctx = context(ReadMode::Blueprint, &object);
    // readBlueprint returns the new component without attaching it, so the test owns it and
    // destroys it afterwards.
    auto* r = static_cast<Renderer*>(Renderer::readBlueprint(bp, object, ctx));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(bp.getComponent<Renderer>(), nullptr) << "the loader stores it";
    EXPECT_EQ(shaderOf(*r), "WaterShader");
    EXPECT_EQ(r->quad.layer, 2);
    EXPECT_EQ(r->type, tork::BUTTON);
    EXPECT_TRUE(r->getActive());
    EXPECT_FLOAT_EQ(r->quad.waterAmplitude, 0.009f);
    EXPECT_EQ(r->textureStates.size(), 1u);
    tork::memory::destroy(r);

    const Json::Value noShader = parseJson(R"({"filename": "res/bp.png"})");
    tork::Component* plain = nullptr;
    // A blueprint without a shader is reported once and falls back to BasicTexShader at layer 1.
    EXPECT_EQ(errorLines([&] { plain = Renderer::readBlueprint(bp, noShader, ctx); }), 1);
    EXPECT_EQ(shaderOf(*static_cast<Renderer*>(plain)), "BasicTexShader");
    EXPECT_EQ(static_cast<Renderer*>(plain)->quad.layer, 1);
    tork::memory::destroy(plain);
}

TEST_F(RendererTest, PrefabOverridesChangeTheCloneButNotItsShaderOrType) {
    Entity& bp = makeBlueprint("Chicken");
    addRenderer(bp, "res/chicken.png", 10, 10, "WaterShader", 1, tork::ENTITY);
    Entity& clone = cloneOf(bp);
    // The overrides hit everything; of the texture states, the NOPE one is the single error line
    // expected.
    const Json::Value entry =
        parseJson(R"({"Prefab": "Chicken", "RendererComponent": {"filename": "res/blue.png",
        "width": 20, "height": 30, "active": false, "shader": "UIShader", "depth": 3, "type": "TIMER",
        "shaderinfo": [{"Amplitude": 1, "Frequency": 2, "Noise": 3, "Height": 4, "Speed": 5}],
        "textureStates": [{"state": "JUMP", "filename": "res/jump.png"}, {"state": "NOPE", "filename": "x"}]}})");
    const ReadContext ctx = context(ReadMode::Prefab, &entry);
    EXPECT_EQ(errorLines([&] { Renderer::readPrefab(clone, entry["RendererComponent"], ctx); }), 1);
    const Renderer& r = *clone.getComponent<Renderer>();
    // The file replaces the main state's entry and the shown texture. Width and the renderer's own
    // active flag follow the override, while shader and type stay the blueprint's.
    EXPECT_EQ(r.textureStates[0].file, "res/blue.png");
    EXPECT_EQ(r.quad.textureId, tork::getTextureId("res/blue.png"));
    EXPECT_FLOAT_EQ(r.quad.width, 20.0f);
    EXPECT_FALSE(r.getActive());
    EXPECT_EQ(shaderOf(r), "WaterShader");
    EXPECT_EQ(r.quad.layer, 3); // written only when the instance's layer differs
    EXPECT_EQ(r.type, tork::ENTITY);
    // By name here, unlike a full entity: "Height" is the height and "Noise" the noise.
    EXPECT_EQ(r.quad.waterHeight, 4.0f);
    EXPECT_EQ(r.quad.waterNoise, 3.0f);
    ASSERT_EQ(r.textureStates.size(), 2u);
    EXPECT_EQ(r.textureStates[1].state, tork::animation::JUMP);
    EXPECT_EQ(r.getTextureState(), 0);
    // The override writes into the clone only; the blueprint's renderer keeps its file.
    EXPECT_EQ(bp.getComponent<Renderer>()->textureStates[0].file, "res/chicken.png");

    Entity& bare = make("bare");
    // An entity with no renderer is passed over silently; readPrefab does not create one.
    EXPECT_EQ(errorLines([&] { Renderer::readPrefab(bare, entry["RendererComponent"], ctx); }), 0);
    EXPECT_EQ(bare.getComponent<Renderer>(), nullptr);
}

TEST_F(RendererTest, PrefabWriteAndReadRoundTrip) {
    Entity& bp = makeBlueprint("Frog");
    addRenderer(bp, "res/frog.png", 10, 10, "BasicTexShader", 1, tork::ENTITY);
    Entity& edited = cloneOf(bp);
    Renderer& er = *edited.getComponent<Renderer>();
    // Changes to the file name, a new SWIM state, width, layer and active make the instance differ
    // from the blueprint in several keys at once.
    er.textureStates[0].file = "C:/game/res/frog2.png";
    er.addTextureState("res/frog_swim.png", tork::animation::SWIM);
    er.quad.width = 12;
    er.quad.layer = 2;
    er.setActive(false);
    Json::Value first;
    er.serialize(first);

    Entity& fresh = cloneOf(bp);
    // Read back over a fresh clone, the written differences must reproduce the same object.
    Renderer::readPrefab(fresh, first["RendererComponent"], context(ReadMode::Prefab, &first));
    Json::Value second;
    fresh.getComponent<Renderer>()->serialize(second);
    EXPECT_EQ(first, second);

    Entity& viaDeserialize = cloneOf(bp);
    // deserialize is handed the whole entity object and must give the same result as readPrefab
    // did.
    viaDeserialize.getComponent<Renderer>()->deserialize(first);
    Json::Value third;
    viaDeserialize.getComponent<Renderer>()->serialize(third);
    EXPECT_EQ(first, third);
}

// ---------------------------------------------------------------- colour and transparency

// The tint keys are written only when they differ from 1 (from the blueprint's, for an instance),
// so a white, opaque quad writes the object it always did; every mode reads them back.
TEST_F(RendererTest, ColourAndTransparencyAreKeptInEveryFormAndOnlyWhenNotWhiteAndOpaque) {
    Entity& plain = make("plain");
    Json::Value white;
    // White and opaque: r, g, b and alpha are all 1, so none of the four keys appears.
    addRenderer(plain, "res/a.png", 4, 4).serialize(white);
    for (const char* key : {"r", "g", "b", "alpha"})
        EXPECT_FALSE(white["RendererComponent"].isMember(key)) << key;

    Entity& tinted = make("tinted");
    Renderer& t = addRenderer(tinted, "res/a.png", 4, 4);
    // g above 1 is kept and written, while b at 1 is left out.
    t.setRGB(0.5f, 2.0f, 1.0f);
    t.setTransparency(0.25f);
    Json::Value first;
    t.serialize(first);
    const Json::Value& o = first["RendererComponent"];
    EXPECT_EQ(o["r"].asFloat(), 0.5f);
    EXPECT_EQ(o["g"].asFloat(), 2.0f) << "above 1 brightens the texture and is kept";
    EXPECT_FALSE(o.isMember("b"));
    EXPECT_EQ(o["alpha"].asFloat(), 0.25f);

    // Checks the quad's own tint fields and every vertex, since the readers must push the tint
    // into the vertices as well.
    const auto expectTint = [](const Renderer& r, float red, float green, float blue, float alpha) {
        EXPECT_EQ(r.quad.r, red);
        EXPECT_EQ(r.quad.alpha, alpha);
        for (const tork::QuadVertex& v : r.quad.vertices) {
            EXPECT_EQ(v.r, red);
            EXPECT_EQ(v.g, green);
            EXPECT_EQ(v.b, blue);
            EXPECT_EQ(v.alpha, alpha);
        }
    };
    Entity& back = readFullEntry(first);
    ASSERT_NE(back.getComponent<Renderer>(), nullptr);
    expectTint(*back.getComponent<Renderer>(), 0.5f, 2.0f, 1.0f, 0.25f);
    Json::Value second;
    back.getComponent<Renderer>()->serialize(second);
    EXPECT_EQ(first, second);

    Entity& bp = makeBlueprint("Lamp");
    // The blueprint reader takes the tint too. The renderer is then attached so cloneOf copies it.
    auto* read = static_cast<Renderer*>(Renderer::readBlueprint(bp, o, context(ReadMode::Blueprint, &first)));
    ASSERT_NE(read, nullptr);
    expectTint(*read, 0.5f, 2.0f, 1.0f, 0.25f);
    bp.addComponent(read);

    // An instance writes what differs from its blueprint, 1 included, and reads it back over a
    // fresh copy; what it leaves out stays the blueprint's.
    Entity& instance = cloneOf(bp);
    Renderer& ir = *instance.getComponent<Renderer>();
    // Against a blueprint tinted (0.5, 2, 1, 0.25), r = 1 and b = 0.75 now differ and are written,
    // while g = 2 and the alpha match and are left out.
    ir.setRGB(1.0f, 2.0f, 0.75f);
    Json::Value entry;
    ir.serialize(entry);
    const Json::Value& io = entry["RendererComponent"];
    EXPECT_EQ(io["r"].asFloat(), 1.0f);
    EXPECT_FALSE(io.isMember("g"));
    EXPECT_EQ(io["b"].asFloat(), 0.75f);
    EXPECT_FALSE(io.isMember("alpha"));
    Entity& fresh = cloneOf(bp);
    EXPECT_EQ(errorLines([&] { Renderer::readPrefab(fresh, io, context(ReadMode::Prefab, &entry)); }), 0);
    expectTint(*fresh.getComponent<Renderer>(), 1.0f, 2.0f, 0.75f, 0.25f);
}

TEST_F(RendererTest, ABadColourOrTransparencyGetsOneLineAndASafeValue) {
    struct Case {
        const char* member;
        // Pointer to the QuadMesh member the case's key sets, so one loop can check r, g, b or
        // alpha.
        float QuadMesh::*field;
        float full;   // what a full entry gets
        float prefab; // what an instance of a blueprint tinted 0.5 all over gets
    };
    const Case cases[] = {
        {R"("r": "red")", &QuadMesh::r, 1.0f, 0.5f},
        {R"("g": null)", &QuadMesh::g, 1.0f, 0.5f},
        {R"("b": -0.5)", &QuadMesh::b, 0.0f, 0.0f},
        {R"("b": 31)", &QuadMesh::b, 30.0f, 30.0f},
        {R"("alpha": 1.5)", &QuadMesh::alpha, 1.0f, 1.0f},
        {R"("alpha": 1e39)", &QuadMesh::alpha, 1.0f, 1.0f},
        {R"("alpha": [0.5])", &QuadMesh::alpha, 1.0f, 0.5f},
    };
    Entity& bp = makeBlueprint("Tinted");
    Renderer& br = addRenderer(bp, "res/t.png", 4, 4);
    br.setRGB(0.5f, 0.5f, 0.5f);
    br.setTransparency(0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const Json::Value entry = parseJson(R"({"RendererComponent": {"filename": "res/t.png", "width": 4,
            "height": 4, )" + std::string(c.member) +
                                            "}}");
        std::string err;
        Entity* full = nullptr;
        EXPECT_EQ(errorLines([&] { full = &readFullEntry(entry); }, &err), 1);
        // The one error line must name RendererComponent.
        EXPECT_NE(err.find("RendererComponent"), std::string::npos) << err;
        ASSERT_NE(full->getComponent<Renderer>(), nullptr);
        const QuadMesh& fq = full->getComponent<Renderer>()->quad;
        EXPECT_EQ(fq.*c.field, c.full);
        // Whatever value the alpha ends up with, the vertices must carry the same one.
        EXPECT_EQ(fq.vertices[2].alpha, fq.alpha);

        Entity& instance = cloneOf(bp);
        EXPECT_EQ(errorLines([&] {
                      Renderer::readPrefab(instance, entry["RendererComponent"],
                                           context(ReadMode::Prefab, &entry));
                  }),
                  1);
        EXPECT_EQ(instance.getComponent<Renderer>()->quad.*c.field, c.prefab);
    }
}

} // namespace

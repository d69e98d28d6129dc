// What each reading mode takes from each component key, through the entity factory: blueprint
// files in a temporary blueprint folder, level entries through loadEntities, "ui" entries through
// readEntity, and prefab entries applied to fresh clones. One table of key x mode cases.
#include <gtest/gtest.h>

#include <json/json.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Random.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/JsonFile.h"
#include "entity/Transform.h"
#include "graphics/Animator.h"
#include "graphics/Renderer.h"
#include "graphics/ShaderRegistry.h"
#include "graphics/Text.h"
#include "scripting/Script.h"
#include "simulation/AI.h"
#include "simulation/Body.h"
#include "simulation/Collider.h"
#include "simulation/Goo.h"
#include "simulation/Lure.h"
#include "simulation/ParticleEmitter.h"
#include "support/InstalledBlock.h"
#include "support/TempDir.h"
#include "support/TestText.h"

using tork::Entity;
using tork::factory::EntityFactory;

namespace {

namespace fs = std::filesystem;

// Chooses the path read() takes: Blueprint reads only the blueprint folder, Full passes the
// entries to loadEntities, Ui passes each to readEntity with true and then addToLevel, Prefab
// marks each entry with "Prefab": "Thing" before loadEntities.
enum class Mode { Blueprint, Full, Ui, Prefab };

// Label for SCOPED_TRACE, so a failure in the shared loop names its mode and case; "?" is reached
// only for a value outside the four enumerators.
const char* modeName(Mode mode) {
    switch (mode) {
    case Mode::Blueprint:
        return "blueprint";
    case Mode::Full:
        return "full";
    case Mode::Ui:
        return "ui";
    case Mode::Prefab:
        return "prefab";
    }
    return "?";
}

using Read = std::vector<Entity*>;

// One row of the table: what and mode together form the trace label of a failure.
struct Case {
    const char* what;
    Mode mode;
    // The blueprint "Thing" (blueprint and prefab modes).
    const char* blueprint;
    // A level entry or an array of them (full, ui and prefab modes); prefab entries name "Thing"
    // and are active unless they say otherwise.
    const char* entry;
    // The entities read, in order: the blueprint in blueprint mode, else the level entities.
    std::function<void(const Read&)> check;
    // Text of the one error line the read writes; null: the read writes nothing.
    const char* error = nullptr;
};

// The n-th number the generator gives after a reset (n from 1). Reading an AI draws its facing,
// then its constructor draws the duration of a timed first state (IDLE, WANDER): two numbers.
int draw(int n) {
    // Resets first, exactly as read() does just before loadBlueprints, so draw(n) is the n-th
    // number that load saw; draw(3) is the third number after the reset.
    tork::resetRand15ForTests();
    int value = 0;
    // Only the last of the n draws is kept.
    for (int i = 0; i < n; ++i)
        value = tork::rand15();
    return value;
}
// The facing expected for an AI that read draw n; for example, oddDraw(1) is the facing a
// blueprint AI without initFacingLeft must end up with.
bool oddDraw(int n) {
    return draw(n) % 2 == 1;
}

// Maps the Renderer's shader id back to its registered name so cases compare names; without a
// Renderer it returns text that matches no shader name, so the check fails instead of
// dereferencing null.
std::string shaderOf(const Entity& e) {
    const tork::Renderer* r = e.getComponent<tork::Renderer>();
    return r ? tork::ShaderRegistry::getInstance().getShaderName(r->quad.shaderId) : "<no Renderer>";
}

// body and collider read the last entity read, the only one in single-entry cases, and dereference
// without a check: a case using them must produce the component.
const tork::Body& body(const Read& read) {
    return *read.back()->getComponent<tork::Body>();
}
const tork::Collider& collider(const Read& read) {
    return *read.back()->getComponent<tork::Collider>();
}
// Uses at(), which throws past the end; cases that index several AIs assert the count first.
const tork::AI& ai(const Read& read, std::size_t i = 0) {
    return *read.at(i)->getComponent<tork::AI>();
}

// Members of small entries. An AI sizes its boxes from the Transform, so AI_OBJECT brings one.
#define RENDERER                                                                                             \
    R"("RendererComponent": {"filename": "a.png", "width": 10, "height": 10, "shader": "BasicTexShader"})"
// String-literal concatenation splices the two state names in: the first state gets first.png with
// 4 frames, the second gets second.png with 6 frames, which is why the prefab case expects EAT,
// passed second, to have 6 frames.
#define ANIMATOR(first, second)                                                                              \
    R"("AnimatorComponent": [{"state": ")" first                                                             \
    R"(", "filename": "first.png", "frames": 4, "speed": 0.5, "loop": true},)"                               \
    R"({"state": ")" second R"(", "filename": "second.png", "frames": 6, "speed": 0.25, "loop": false}])"
// extra is pasted before the AIComponent's closing brace, so it must begin with a comma;
// detectWidth 100 is the detection box width the prefab case checks on an added AI.
#define AI_OBJECT(extra)                                                                                          \
    R"("TransformComponent": {}, "AIComponent": {"type": "FOX", "initState": "WANDER", "detectWidth": 100)" extra \
    "}"

// A function-local static, built on the first call and kept for the rest of the run; the test
// iterates it by reference.
const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        // --- Bodies ---
        {"the blueprint's Rigidbody values are fixed", Mode::Blueprint,
         R"({"RigidbodyComponent": {"walkSpeed": 80, "acceleration": 9, "jumpHeight": 20, "mass": 5}})",
         nullptr,
         [](const Read& r) {
             // Blueprint mode ignores the file's numbers: 80, 9, 20 and 5 read as 30, 5, 150 and
             // 200.
             EXPECT_TRUE(body(r).isDynamic);
             EXPECT_FLOAT_EQ(body(r).walkSpeed, 30.0f);
             EXPECT_FLOAT_EQ(body(r).acceleration, 5.0f);
             EXPECT_FLOAT_EQ(body(r).jumpHeight, 150.0f);
             EXPECT_FLOAT_EQ(body(r).mass, 200.0f);
         }},
        {"a full Rigidbody reads the object, mass included", Mode::Full, nullptr,
         R"({"RigidbodyComponent": {"walkSpeed": 80, "acceleration": 9, "jumpHeight": 20, "mass": 5}})",
         [](const Read& r) {
             // Full mode takes each field as written, so the same object gives 80, 9, 20 and 5.
             EXPECT_TRUE(body(r).isDynamic);
             EXPECT_FLOAT_EQ(body(r).walkSpeed, 80.0f);
             EXPECT_FLOAT_EQ(body(r).acceleration, 9.0f);
             EXPECT_FLOAT_EQ(body(r).jumpHeight, 20.0f);
             EXPECT_FLOAT_EQ(body(r).mass, 5.0f);
         }},
        {"a full Rigidbody without mass weighs 200", Mode::Full, nullptr,
         R"({"RigidbodyComponent": {"walkSpeed": 80}})",
         [](const Read& r) {
             // An absent mass falls back to 200, while an absent jumpHeight is 0 here, not the 150
             // a blueprint gets.
             EXPECT_FLOAT_EQ(body(r).mass, 200.0f);
             EXPECT_FLOAT_EQ(body(r).jumpHeight, 0.0f);
         }},
        {"both body keys give the Rigidbody and refuse the Staticbody", Mode::Full, nullptr,
         R"({"Name": "Both", "RigidbodyComponent": {"walkSpeed": 80}, "StaticbodyComponent": null})",
         [](const Read& r) { EXPECT_TRUE(body(r).isDynamic); }, "already exist in \"Both\""},
        {"a prefab Rigidbody makes the clone dynamic with the blueprint's values", Mode::Prefab,
         R"({"StaticbodyComponent": null})", R"({"RigidbodyComponent": {"walkSpeed": 80}})",
         [](const Read& r) {
             // The blueprint is static, so the clone turns dynamic without the entry's walkSpeed:
             // it stays 0 and jumpHeight is 150, and the one error line names walkSpeed.
             EXPECT_TRUE(body(r).isDynamic);
             EXPECT_FLOAT_EQ(body(r).walkSpeed, 0.0f);
             EXPECT_FLOAT_EQ(body(r).jumpHeight, 150.0f);
         },
         R"(keeps its blueprint's "RigidbodyComponent" "walkSpeed" where)"},
        {"a prefab Staticbody makes the clone static", Mode::Prefab, R"({"RigidbodyComponent": {}})",
         R"({"StaticbodyComponent": null})",
         [](const Read& r) {
             // The clone turns static but keeps the walkSpeed of 30 that its blueprint's Rigidbody
             // was given.
             EXPECT_FALSE(body(r).isDynamic);
             EXPECT_FLOAT_EQ(body(r).walkSpeed, 30.0f);
         }},

        // --- Collider ---
        {"a blueprint collider is not solid and keeps its layer", Mode::Blueprint,
         R"({"ColliderComponent": {"width": 20, "height": 8, "offsetX": 10, "solid": true, "bounce": true, "layer": "Water"}})",
         nullptr,
         [](const Read& r) {
             // A blueprint reads solid true as false but keeps bounce and layer; offsetX is read
             // and the absent offsetY is 0.
             EXPECT_FALSE(collider(r).solid);
             EXPECT_TRUE(collider(r).bounce);
             EXPECT_EQ(collider(r).layer, "Water");
             EXPECT_FLOAT_EQ(collider(r).box.offset.x, 10.0f);
             EXPECT_FLOAT_EQ(collider(r).box.offset.y, 0.0f);
         }},
        {"a full collider reads solid and layer but not bounce", Mode::Full, nullptr,
         R"({"ColliderComponent": {"width": 20, "height": 8, "solid": true, "bounce": true, "layer": "Water"}})",
         [](const Read& r) {
             // Full mode is the reverse of blueprint mode on these two: solid is taken, bounce is
             // dropped.
             EXPECT_TRUE(collider(r).solid);
             EXPECT_FALSE(collider(r).bounce);
             EXPECT_EQ(collider(r).layer, "Water");
         }},
        {"a full collider without layer is on DEFAULT", Mode::Full, nullptr,
         R"({"ColliderComponent": {"width": 20, "height": 8}})",
         [](const Read& r) { EXPECT_EQ(collider(r).layer, "DEFAULT"); }},
        {"a ui collider without layer is on UI", Mode::Ui, nullptr,
         R"({"ColliderComponent": {"width": 20, "height": 8}})",
         [](const Read& r) { EXPECT_EQ(collider(r).layer, "UI"); }},
        {"a ui collider keeps the layer it names", Mode::Ui, nullptr,
         R"({"ColliderComponent": {"width": 20, "height": 8, "layer": "Buttons"}})",
         [](const Read& r) { EXPECT_EQ(collider(r).layer, "Buttons"); }},

        // --- Renderer and Text ---
        {"a ui Renderer draws with UIShader whatever it names", Mode::Ui, nullptr,
         R"({"RendererComponent": {"filename": "a.png", "width": 10, "height": 10, "shader": "WaterShader"}})",
         [](const Read& r) { EXPECT_EQ(shaderOf(*r.back()), "UIShader"); }},
        {"a ui entry with a Text draws with BasicTexShader", Mode::Ui, nullptr,
         "{" RENDERER R"(, "TextComponent": {"text": "hi", "fontSize": 1}})",
         [](const Read& r) { EXPECT_EQ(shaderOf(*r.back()), "BasicTexShader"); }},
        {"a full entry with a Text draws with BasicTexShader whatever it names", Mode::Full, nullptr,
         R"({"RendererComponent": {"filename": "a.png", "width": 10, "height": 10, "shader": "WaterShader"},)"
         R"( "TextComponent": {"text": "hi"}})",
         [](const Read& r) { EXPECT_EQ(shaderOf(*r.back()), "BasicTexShader"); }},
        {"a full Renderer with active false makes an inactive entity with an active Renderer", Mode::Full,
         nullptr,
         R"({"RendererComponent": {"filename": "a.png", "width": 10, "height": 10, "active": false}})",
         [](const Read& r) {
             // The entry's active false lands on the entity, while the Renderer itself reports
             // active.
             EXPECT_FALSE(r.back()->active);
             EXPECT_TRUE(r.back()->getComponent<tork::Renderer>()->getActive());
         }},
        {"a full Text is active whatever it says", Mode::Full, nullptr,
         R"({"TextComponent": {"text": "hi", "active": false}})",
         [](const Read& r) { EXPECT_TRUE(r.back()->getComponent<tork::Text>()->active); }},
        {"a prefab Text reads active and keeps what it lacks", Mode::Prefab,
         R"({"TextComponent": {"text": "hi", "fontSize": 2}})", R"({"TextComponent": {"active": false}})",
         [](const Read& r) {
             // Only active comes from the entry; text and fontSize are the blueprint's.
             const tork::Text& text = *r.back()->getComponent<tork::Text>();
             EXPECT_FALSE(text.active);
             EXPECT_EQ(text.text, "hi");
             EXPECT_FLOAT_EQ(text.fontSize, 2.0f);
         }},

        // --- Animator ---
        {"a full IDLE animation adds no texture state, WALK adds its file as state 1", Mode::Full, nullptr,
         "{" RENDERER ", " ANIMATOR("IDLE", "WALK") "}",
         [](const Read& r) {
             // IDLE maps to texture state 0, which keeps the Renderer's own a.png; WALK adds
             // second.png as state 1, for two states in all.
             const tork::Renderer& renderer = *r.back()->getComponent<tork::Renderer>();
             EXPECT_EQ(renderer.textureStates.size(), 2u);
             EXPECT_STREQ(renderer.getTextureFile(0), "a.png");
             EXPECT_STREQ(renderer.getTextureFile(1), "second.png");
             EXPECT_EQ(r.back()->getComponent<tork::Animator>()->getAnimations().size(), 2u);
         }},
        {"a blueprint Animator fills the Renderer read after it in key order", Mode::Blueprint,
         "{" RENDERER ", " ANIMATOR("IDLE", "WALK") "}", nullptr,
         [](const Read& r) {
             // jsoncpp visits object members sorted by key, so AnimatorComponent is read before
             // RendererComponent; the result still matches full mode.
             const tork::Renderer& renderer = *r.back()->getComponent<tork::Renderer>();
             EXPECT_EQ(renderer.textureStates.size(), 2u);
             EXPECT_STREQ(renderer.getTextureFile(0), "a.png");
             EXPECT_STREQ(renderer.getTextureFile(1), "second.png");
             EXPECT_EQ(r.back()->getComponent<tork::Animator>()->getAnimations().size(), 2u);
         }},
        {"a prefab Animator list replaces the blueprint's animations", Mode::Prefab,
         "{" RENDERER ", " ANIMATOR("IDLE", "WALK") "}", "{" ANIMATOR("JUMP", "EAT") "}",
         [](const Read& r) {
             // The blueprint's IDLE and WALK are gone: EAT, passed second, has 6 frames, and JUMP,
             // passed first, points the Renderer at first.png.
             const auto& animations = r.back()->getComponent<tork::Animator>()->getAnimations();
             EXPECT_EQ(animations.size(), 2u);
             EXPECT_EQ(animations.count(tork::animation::WALK), 0u);
             EXPECT_EQ(animations.at(tork::animation::EAT).frames, 6);
             EXPECT_STREQ(r.back()->getComponent<tork::Renderer>()->getTextureFile(tork::animation::JUMP),
                          "first.png");
         }},
        {"a prefab Animator that is not a list leaves the blueprint's", Mode::Prefab,
         "{" RENDERER ", " ANIMATOR("IDLE", "WALK") "}", R"({"AnimatorComponent": 3})",
         [](const Read& r) {
             // A number in place of the list leaves both blueprint animations and writes one "not
             // an array" line.
             EXPECT_EQ(r.back()->getComponent<tork::Animator>()->getAnimations().size(), 2u);
         },
         "not an array"},
        {"a prefab Renderer takes the layer it was written with", Mode::Prefab, "{" RENDERER "}",
         R"({"RendererComponent": {"width": 10, "height": 10, "active": true, "depth": 3}})",
         [](const Read& r) { EXPECT_EQ(r.back()->getComponent<tork::Renderer>()->quad.layer, 3); }},
        {"components the clone lacks are read whole, in full mode", Mode::Prefab, "{" RENDERER "}",
         "{" AI_OBJECT("") R"(, "GooComponent": {"normalSpeed": 7}, "AnimatorComponent": [{"state": "WALK",)"
                           R"( "filename": "w.png", "frames": 2, "speed": 0.5, "loop": true}]})",
         [](const Read& r) {
             // The AI, Goo and Animator are new to the clone and are read whole, yet the entity
             // still records its blueprint; WALK's texture is the entry's w.png.
             const Entity& e = *r.back();
             EXPECT_EQ(e.prefabName, "Thing");
             EXPECT_FLOAT_EQ(e.getComponent<tork::Goo>()->normalSpeed, 7.0f);
             EXPECT_EQ(e.getComponent<tork::Animator>()->getAnimations().count(tork::animation::WALK), 1u);
             EXPECT_STREQ(e.getComponent<tork::Renderer>()->getTextureFile(tork::animation::WALK), "w.png");
             EXPECT_EQ(ai(r).type, tork::FOX);
             EXPECT_EQ(ai(r).detectionBox.width, 100.0f) << "an added AI sizes its boxes as in full mode";
         }},

        // --- Transform ---
        {"a prefab Transform with only x keeps the rest of the blueprint's", Mode::Prefab,
         R"({"TransformComponent": {"x": 1, "y": 2, "z": 7, "rot": 0.5, "scalex": 2, "scaley": 3}})",
         R"({"TransformComponent": {"x": 40}})",
         [](const Read& r) {
             // Only x comes from the entry; y, rotation and scale are the blueprint's.
             const tork::Transform& t = *r.back()->getComponent<tork::Transform>();
             EXPECT_FLOAT_EQ(t.position.x, 40.0f);
             EXPECT_FLOAT_EQ(t.position.y, 2.0f);
             EXPECT_FLOAT_EQ(t.position.z, 1.0f); // blueprints do not read z
             EXPECT_FLOAT_EQ(t.rotation, 0.5f);
             EXPECT_FLOAT_EQ(t.scale.x, 2.0f);
             EXPECT_FLOAT_EQ(t.scale.y, 3.0f);
         }},

        // --- AI: one draw per AI read; an absent facing is the draw's parity ---
        {"a blueprint AI without facing takes it from the generator", Mode::Blueprint, "{" AI_OBJECT("") "}",
         nullptr,
         [](const Read& r) {
             // With no initFacingLeft the blueprint's facing is the first number drawn after the
             // reset.
             EXPECT_EQ(ai(r).facingLeft, oddDraw(1));
             EXPECT_EQ(ai(r).type, tork::FOX);
             EXPECT_EQ(ai(r).initState, tork::WANDER);
         }},
        {"copies of a blueprint AI share the facing drawn once", Mode::Prefab, "{" AI_OBJECT("") "}",
         R"([{"TransformComponent": {"x": 1}}, {"TransformComponent": {"x": 2}}])",
         [](const Read& r) {
             // Taken before any draw() call, since draw resets the generator; the blueprint AI
             // drew numbers 1 and 2, so if the copies drew nothing this is the third.
             const int next = tork::rand15();
             ASSERT_EQ(r.size(), 2u);
             EXPECT_EQ(ai(r, 0).facingLeft, oddDraw(1));
             EXPECT_EQ(ai(r, 1).facingLeft, oddDraw(1));
             EXPECT_EQ(next, draw(3)) << "a copy drew a number";
         }},
        {"a blueprint facing left faces every copy left", Mode::Prefab,
         "{" AI_OBJECT(R"(, "initFacingLeft": true)") "}", R"({"AIComponent": {"initFacingLeft": false}})",
         [](const Read& r) { EXPECT_TRUE(ai(r).facingLeft); },
         R"(keeps its blueprint's "AIComponent" "initFacingLeft" where)"},
        {"full AIs draw one number each, even with a facing given", Mode::Full, nullptr,
         "[{" AI_OBJECT(R"(, "initFacingLeft": false)") "}, {" AI_OBJECT("") "}, {" AI_OBJECT("") "}]",
         [](const Read& r) {
             // Each full AI draws two numbers: the first AI keeps its given facing yet still uses
             // draws 1 and 2, so the second faces by draw 3 and the third by draw 5.
             ASSERT_EQ(r.size(), 3u);
             EXPECT_FALSE(ai(r, 0).facingLeft);
             EXPECT_EQ(ai(r, 1).facingLeft, oddDraw(3));
             EXPECT_EQ(ai(r, 2).facingLeft, oddDraw(5));
             EXPECT_NE(oddDraw(3), oddDraw(5)) << "pick draws of both parities";
         }},

        // --- Keys that prefab entries do not read ---
        {"a prefab entry does not change the lure kind", Mode::Prefab,
         R"({"LureComponent": {"type": "APPLE"}, "ColliderComponent": {"width": 8, "height": 8}})",
         R"({"LureComponent": {"type": "FLY"}})",
         [](const Read& r) { EXPECT_EQ(r.back()->getComponent<tork::Lure>()->type, tork::APPLE); },
         R"("Thing": an instance of "Thing" keeps its blueprint's "LureComponent" "type" where the level says otherwise)"},
        {"a prefab Script replaces only the file", Mode::Prefab,
         R"({"ScriptComponent": {"filename": "a.lua", "variables": [{"name": "n", "dataType": "int", "value": 1}]}})",
         R"({"ScriptComponent": {"filename": "b.lua", "variables": []}})",
         [](const Read& r) {
             // The file is replaced while the blueprint's one variable stays, although the entry
             // gives an empty list.
             const tork::Script& script = *r.back()->getComponent<tork::Script>();
             EXPECT_EQ(script.filename, "b.lua");
             EXPECT_EQ(script.variables.size(), 1u);
         },
         R"(keeps its blueprint's "ScriptComponent" "variables" where)"},
        {"a prefab entry names every value it does not read in one line", Mode::Prefab,
         R"({"GooComponent": {"riseDuration": 2}, "ElevatorComponent": {"speed": 0.1},
             "TilesComponent": {"size": 1, "tiles": [{"x": 0, "y": 0, "name": "a"}]}, "TransformComponent": {}})",
         R"({"GooComponent": {"riseDuration": 3, "fallDuration": 0}, "ElevatorComponent": {"speed": 0.100000001},
             "TilesComponent": {"size": 1, "tiles": [{"x": 0, "y": 0, "name": "b"}]}, "TransformComponent": {"x": 4}})",
         [](const Read& r) {
             // riseDuration stays 2 and x becomes 4; the error line names riseDuration and tiles,
             // while the Elevator speed 0.100000001 rounds to the same float as 0.1 and is not
             // named.
             EXPECT_FLOAT_EQ(r.back()->getComponent<tork::Goo>()->riseDuration, 2.0f);
             EXPECT_FLOAT_EQ(r.back()->getComponent<tork::Transform>()->position.x, 4.0f);
         },
         R"(keeps its blueprint's "GooComponent" "riseDuration", "TilesComponent" "tiles" where the level)"},

        // --- Particle emitter ---
        {"a blueprint emitter starts disabled", Mode::Blueprint,
         R"({"ParticleEmitterComponent": {"maxParticles": 12, "isEnabled": true}})", nullptr,
         [](const Read& r) {
             // isEnabled true in the blueprint file is read as false; maxParticles is taken.
             const tork::ParticleEmitter& e = *r.back()->getComponent<tork::ParticleEmitter>();
             EXPECT_FALSE(e.isEnabled);
             EXPECT_EQ(e.maxParticles, 12);
         }},
        {"a value the reader clamps is named once, by the reader", Mode::Prefab,
         R"({"ParticleEmitterComponent": {"maxParticles": 12}})",
         R"({"ParticleEmitterComponent": {"maxParticles": 20000}})",
         [](const Read& r) {
             // 20000 is clamped to MAX_POOL, and the only line written is the reader's range
             // message.
             EXPECT_EQ(r.back()->getComponent<tork::ParticleEmitter>()->maxParticles,
                       tork::ParticleEmitter::MAX_POOL);
         },
         "'maxParticles' 20000 is out of range"},
        {"a prefab entry enables the clone's emitter", Mode::Prefab,
         R"({"ParticleEmitterComponent": {"maxParticles": 12}})",
         R"({"ParticleEmitterComponent": {"isEnabled": true}})",
         [](const Read& r) {
             // The entry turns the emitter on; maxParticles is still the blueprint's 12.
             const tork::ParticleEmitter& e = *r.back()->getComponent<tork::ParticleEmitter>();
             EXPECT_TRUE(e.isEnabled);
             EXPECT_EQ(e.maxParticles, 12);
         }},

        // --- Unknown names: one line, and the entry is skipped or read as its default ---
        {"an unknown lure kind reads CORN", Mode::Full, nullptr,
         R"({"LureComponent": {"type": "BANANA"}, "ColliderComponent": {"width": 8, "height": 8}})",
         [](const Read& r) { EXPECT_EQ(r.back()->getComponent<tork::Lure>()->type, tork::CORN); }, "BANANA"},
        {"an unknown blueprint lure kind reads CORN", Mode::Blueprint,
         R"({"LureComponent": {"type": "BANANA"}, "ColliderComponent": {"width": 8, "height": 8}})", nullptr,
         [](const Read& r) { EXPECT_EQ(r.back()->getComponent<tork::Lure>()->type, tork::CORN); }, "BANANA"},
        {"an unknown animation state is skipped", Mode::Full, nullptr,
         "{" RENDERER ", " ANIMATOR("FLAP", "WALK") "}",
         [](const Read& r) {
             // FLAP is dropped, leaving only WALK; no IDLE entry means the unknown name did not
             // fall into slot 0.
             const auto& animations = r.back()->getComponent<tork::Animator>()->getAnimations();
             EXPECT_EQ(animations.size(), 1u);
             EXPECT_EQ(animations.count(tork::animation::WALK), 1u);
             EXPECT_EQ(animations.count(tork::animation::IDLE), 0u) << "FLAP became slot 0";
         },
         "FLAP"},
        {"an unknown AI kind and state read CHICKEN and IDLE", Mode::Full, nullptr,
         R"({"TransformComponent": {}, "AIComponent": {"type": "DRAGON", "initState": "IDLE"}})",
         [](const Read& r) { EXPECT_EQ(ai(r).type, tork::CHICKEN); }, "DRAGON"},
        {"an unknown AI state reads IDLE", Mode::Blueprint,
         R"({"TransformComponent": {}, "AIComponent": {"type": "FROG", "initState": "SLEEPING"}})", nullptr,
         [](const Read& r) {
             // The known type FROG is kept; the unknown SLEEPING falls back to IDLE.
             EXPECT_EQ(ai(r).type, tork::FROG);
             EXPECT_EQ(ai(r).initState, tork::IDLE);
         },
         "SLEEPING"},
        {"an unknown Renderer type reads ENTITY", Mode::Full, nullptr,
         R"({"RendererComponent": {"filename": "a.png", "type": "WIDGET"}})",
         [](const Read& r) { EXPECT_EQ(r.back()->getComponent<tork::Renderer>()->type, 0); }, "WIDGET"},
        {"an unknown texture state is skipped", Mode::Ui, nullptr,
         R"({"RendererComponent": {"filename": "a.png", "type": "TIMER", "textureStates": [)"
         R"({"state": "BAR FOUR STAR", "filename": "four.png"}, {"state": "BAR EMPTY", "filename": "empty.png"}]}})",
         [](const Read& r) {
             // Two states remain: slot 0 holds the Renderer's a.png and BAR_EMPTY holds empty.png,
             // so the unknown name overwrote nothing.
             const tork::Renderer& renderer = *r.back()->getComponent<tork::Renderer>();
             EXPECT_EQ(renderer.textureStates.size(), 2u);
             EXPECT_STREQ(renderer.getTextureFile(tork::BAR_EMPTY), "empty.png");
             EXPECT_STREQ(renderer.getTextureFile(0), "a.png") << "BAR FOUR STAR overwrote a slot";
         },
         "BAR FOUR STAR"},
    };
    return table;
}

// Each case reads through a fresh factory over its own blueprint folder, inside an allocator block
// that must be as it was once the factory is gone.
class ComponentReadingTest : public ::testing::Test {
protected:
    // The entities the case reads, and what the read wrote on the error stream.
    Read read(const Case& c, const std::string& folder, std::string& errors) {
        // The folder is made even without a blueprint so the factory has one to read; the relative
        // path written resolves to this same folder inside dir.
        fs::create_directories(folder);
        if (c.blueprint) dir.write(fs::path(folder).filename().string() + "/Thing.json", c.blueprint);
        // A new factory per case, so no blueprint or entity carries over from the case before.
        factory = std::make_unique<EntityFactory>(folder);
        // Reset just before blueprints load, so the first AI read anywhere takes draw(1).
        tork::resetRand15ForTests();
        // Capture covers blueprint loading as well as the level read, so an error from either
        // counts toward the case's one line.
        testing::internal::CaptureStderr();
        factory->loadBlueprints();
        Read result;
        // If no blueprint loaded, the result stays empty and the caller's ASSERT stops the loop.
        if (c.mode == Mode::Blueprint) {
            if (Entity* blueprint = factory->getBlueprint("Thing")) result.push_back(blueprint);
        } else {
            // A single object is wrapped in an array, so both shapes go through the same loop.
            Json::Value entries;
            EXPECT_TRUE(tork::json::parse(c.entry, entries, "case"));
            if (!entries.isArray()) {
                Json::Value list(Json::arrayValue);
                list.append(entries);
                entries = list;
            }
            // Prefab entries get Active true unless they set it, so they appear in
            // getActiveEntities.
            for (Json::Value& entry : entries)
                if (c.mode == Mode::Prefab) {
                    entry["Prefab"] = "Thing";
                    if (!entry.isMember("Active")) entry["Active"] = true;
                }
            if (c.mode == Mode::Ui) {
                for (const Json::Value& entry : entries)
                    factory->addToLevel(factory->readEntity(entry, true, "level.json"));
            } else {
                factory->loadEntities(entries, "level.json");
            }
            // The entities come back in the order the factory holds them active, which the indexed
            // AI checks depend on.
            result = factory->getActiveEntities();
        }
        errors = testing::internal::GetCapturedStderr();
        return result;
    }

    tork::test::TempDir dir;
    // The check after each case expects usedBytes back at 0; members are destroyed in reverse
    // order, so factory goes before block.
    tork::test::InstalledBlock block{1u << 21};
    std::unique_ptr<EntityFactory> factory;
};

// One test walks every case; index gives each its own folder, so blueprint files never mix.
TEST_F(ComponentReadingTest, EachKeyReadsAsItsModeSays) {
    int index = 0;
    for (const Case& c : cases()) {
        SCOPED_TRACE(std::string(modeName(c.mode)) + ": " + c.what);
        std::string errors;
        const Read entities = read(c, dir.file("case" + std::to_string(index++)), errors);
        // A fatal assertion here ends the whole test, so the cases after a failing one do not run.
        ASSERT_FALSE(entities.empty());
        c.check(entities);
        // A case naming an error expects exactly one line containing it; any other case expects
        // stderr to stay empty.
        if (c.error) {
            EXPECT_EQ(tork::test::countLines(errors), 1) << errors;
            EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
        } else {
            EXPECT_EQ(errors, "");
        }
        // The factory is dropped before the check, so every byte it took from the block must be
        // back.
        factory.reset();
        EXPECT_EQ(block.usedBytes(), 0u) << "the factory did not give back what it read";
    }
}

// A load compares each kind of instance entry once; every instance still gets its own line, and
// an entry that says something else is judged on its own.
TEST_F(ComponentReadingTest, InstancesOfOneBlueprintAreEachNamedForWhatTheirOwnEntrySays) {
    // Entries a and c contradict the APPLE blueprint and b and d agree; only a and c should get
    // lines.
    const Case c{"four instances", Mode::Prefab,
                 R"({"LureComponent": {"type": "APPLE"}, "ColliderComponent": {"width": 8, "height": 8}})",
                 R"([{"Name": "a", "LureComponent": {"type": "FLY"}, "TransformComponent": {"x": 1}},
                     {"Name": "b", "LureComponent": {"type": "APPLE"}, "TransformComponent": {"x": 2}},
                     {"Name": "c", "LureComponent": {"type": "FLY"}, "TransformComponent": {"x": 3}},
                     {"Name": "d", "LureComponent": {"type": "APPLE"}, "TransformComponent": {"x": 4}}])",
                 [](const Read& r) { ASSERT_EQ(r.size(), 4u); }};
    std::string errors;
    c.check(read(c, dir.file("instances"), errors));
    // Two lines, one each for a and c, though both contradict the blueprint in the same way.
    EXPECT_EQ(tork::test::countLines(errors), 2) << errors;
    for (const char* name : {"\"a\": an instance", "\"c\": an instance"})
        EXPECT_NE(errors.find(name), std::string::npos) << name << "\n" << errors;
    factory.reset();
    EXPECT_EQ(block.usedBytes(), 0u);
}

} // namespace

/*
 * Tests Graphics without a GL window, through its bookkeeping, its queues and the draws recorded
 * by its quad and line batches. The fixture turns recording on, so after each update getDraws
 * lists every draw as texture, shader and count. Entities are registered into render slots keyed
 * by id, with freed slots reused. Submitted quads are routed by layer into background, world, UI
 * and overlay queues. Hooks stand in for animation, text drawing, water uniforms, the camera and
 * the scene state, so tests can see what a frame did. The last tests cover viewport arithmetic,
 * how a resize chooses the viewport, and init without a window.
 */
#include "graphics/Graphics.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "core/Engine.h"
#include "core/Message.h"
#include "entity/Entity.h"
#include "entity/Transform.h"
#include "graphics/Animator.h"
#include "graphics/Renderer.h"
#include "graphics/ShaderRegistry.h"
#include "graphics/Text.h"
#include "platform/WindowSystem.h"
#include "simulation/BoxShape.h"
#include "simulation/Collider.h"
#include "support/ComponentFixture.h"
#include "support/WindowEvents.h"

using tork::allocateComponent;
using tork::Entity;
using tork::Graphics;
using tork::QuadBatch;
using tork::QuadMesh;
using tork::Renderer;

namespace {

// Takes the program id from the same registry singleton that Graphics uses, so expected draws can
// be compared with the recorded ones.
unsigned shaderId(const char* name) {
    return tork::ShaderRegistry::getInstance().getShaderId(name);
}

// A 64 x 64 quad on layer 1 by default, which LayersRouteToTheirQueues shows is the world queue.
QuadMesh quadOf(unsigned texture, unsigned shader, int layer = 1) {
    QuadMesh quad(texture, shader, 64.0f, 64.0f);
    quad.layer = layer;
    return quad;
}

// The draws that drew something; passes that had nothing to draw still issue a draw of 0.
std::vector<QuadBatch::Draw> nonEmpty(const std::vector<QuadBatch::Draw>& draws) {
    std::vector<QuadBatch::Draw> out;
    for (const auto& draw : draws)
        if (draw.indexCount > 0) out.push_back(draw);
    return out;
}

using DrawTuple = std::tuple<unsigned, unsigned, int>;
// Projects draws to tuples so a whole frame can be compared in one EXPECT_EQ.
std::vector<DrawTuple> tuples(const std::vector<QuadBatch::Draw>& draws) {
    std::vector<DrawTuple> out;
    for (const auto& draw : draws)
        out.emplace_back(draw.textureId, draw.shaderId, draw.indexCount);
    return out;
}

// Each test gets a fresh Graphics, and this fixture never calls init on it.
class GraphicsTest : public testsupport::ComponentFixture {
protected:
    void SetUp() override {
        ComponentFixture::SetUp();
        // With recording on, getDraws returns every draw the batches issue during an update.
        graphics.getQuadBatch().setRecording(true);
        graphics.getLineBatch().setRecording(true);
    }

    // Builds an entity with the given id, a Transform at (10, 20) and a 64 x 64 Renderer with the
    // given texture, layer and shader.
    Entity& withRenderer(std::uint32_t id, const std::string& texture = "res/a.png", int layer = 1,
                         const char* shader = "BasicTexShader") {
        // The name includes the id, so entities made in one test have distinct names.
        Entity& e = make("sprite" + std::to_string(id));
        // This id, set after make, is the key Graphics uses to find slots.
        e.id = id;
        e.addComponent(allocateComponent<tork::Transform>(&e, 10.0f, 20.0f));
        e.addComponent(
            allocateComponent<Renderer>(&e, texture, 64.0f, 64.0f, std::string(shader), layer, tork::ENTITY));
        return e;
    }

    Renderer* rendererOf(Entity& e) { return e.getComponent<Renderer>(); }

    Graphics graphics;
};

// --- Render slots ---

TEST_F(GraphicsTest, FreedSlotsAreReusedMostRecentFirst) {
    // Entities 1, 2 and 3 take slots 0, 1 and 2. Removing 2 and then 1 frees slot 1 and then slot
    // 0, so d gets slot 0, the one freed last, and e gets slot 1.
    Entity& a = withRenderer(1);
    Entity& b = withRenderer(2);
    Entity& c = withRenderer(3);
    for (Entity* e : {&a, &b, &c})
        graphics.addEntity(e);
    ASSERT_EQ(3, graphics.getSlotCount());

    // Removal empties the slot and drops the id, but the slot count stays 3; slots are freed, not
    // shrunk.
    graphics.removeEntity(2);
    graphics.removeEntity(1);
    EXPECT_EQ(nullptr, graphics.getSlots()[0].renderer);
    EXPECT_EQ(nullptr, graphics.getSlots()[1].renderer);
    EXPECT_EQ(-1, graphics.findSlot(1));

    Entity& d = withRenderer(4);
    Entity& e = withRenderer(5);
    graphics.addEntity(&d);
    graphics.addEntity(&e);
    EXPECT_EQ(0, graphics.findSlot(4));
    EXPECT_EQ(1, graphics.findSlot(5));
    EXPECT_EQ(3, graphics.getSlotCount());
    EXPECT_EQ(rendererOf(d), graphics.getSlots()[0].renderer);
    EXPECT_TRUE(graphics.getFreeSlots().empty());

    // A freed slot goes to the next entity even when it has nothing to draw: it holds only
    // the Transform, and nothing of the earlier entity stays in it.
    graphics.removeEntity(5);
    Entity& bare = make("bare");
    bare.id = 6;
    bare.addComponent(allocateComponent<tork::Transform>(&bare));
    // When no slot was free, a Transform-only entity got none (see
    // RegistrationTakesDrawnComponentsOnly); here it takes the freed slot 1.
    graphics.addEntity(&bare);
    EXPECT_EQ(1, graphics.findSlot(6));
    EXPECT_EQ(bare.getComponent<tork::Transform>(), graphics.getSlots()[1].transform);
    EXPECT_EQ(nullptr, graphics.getSlots()[1].renderer);
    EXPECT_EQ(3, graphics.getSlotCount());
    EXPECT_TRUE(graphics.getFreeSlots().empty());
}

TEST_F(GraphicsTest, UnknownAndStaleIdsTouchNoSlot) {
    Entity& a = withRenderer(1);
    Entity& b = withRenderer(2);
    graphics.addEntity(&a);
    graphics.addEntity(&b);

    // Never registered: slot 0 belongs to entity 1 and must stay.
    graphics.removeEntity(99);
    // An animator removal for an unknown id is also ignored.
    graphics.removeAnimator(99);
    EXPECT_EQ(rendererOf(a), graphics.getSlots()[0].renderer);
    EXPECT_TRUE(graphics.getFreeSlots().empty());

    // Removed twice: freed once, so two later entities cannot share it.
    graphics.removeEntity(2);
    // The second removal must not push slot 1 onto the free list again, or two entities could be
    // given it.
    graphics.removeEntity(2);
    EXPECT_EQ(1u, graphics.getFreeSlots().size());

    // Slot 1 now belongs to entity 3; the stale id 2 reaches nothing.
    Entity& c = withRenderer(3, "res/c.png");
    graphics.addEntity(&c);
    // Entity b's id 2 is no longer registered, so this refresh must not overwrite slot 1, which
    // now belongs to c.
    graphics.refreshEntity(&b);
    graphics.removeEntity(2);
    EXPECT_EQ(rendererOf(c), graphics.getSlots()[1].renderer);
    EXPECT_EQ(1, graphics.findSlot(3));

    // An entity never registered is ignored by a refresh.
    Entity& stranger = withRenderer(7);
    // A refresh neither registers an unknown entity nor adds a slot for it.
    graphics.refreshEntity(&stranger);
    EXPECT_EQ(-1, graphics.findSlot(7));
    EXPECT_EQ(2u, graphics.getSlots().size());
}

// The fade quad and every blueprint read from a file carry NO_ID: a blueprint's refresh or
// registration must leave the quad's slot as it is, and a refresh writes only a slot that
// already holds the entity's own components.
TEST_F(GraphicsTest, ARefreshOrRegistrationNeverTakesAnotherEntitysSlot) {
    Entity& fade = withRenderer(Entity::NO_ID);
    graphics.addEntity(&fade);
    Entity& blueprint = withRenderer(Entity::NO_ID, "res/bp.png");
    blueprint.isBlueprint = true;
    blueprint.addComponent(allocateComponent<tork::Animator>(&blueprint, tork::AnimationMap{}));
    // Both the refresh and the registration of a NO_ID blueprint must leave slot 0 with the fade
    // quad's components and no animator.
    graphics.refreshEntity(&blueprint);
    graphics.addEntity(&blueprint);
    ASSERT_EQ(1u, graphics.getSlots().size());
    const tork::RenderSlot& slot = graphics.getSlots()[0];
    EXPECT_EQ(rendererOf(fade), slot.renderer);
    EXPECT_EQ(fade.getComponent<tork::Transform>(), slot.transform);
    EXPECT_EQ(nullptr, slot.animator);
    EXPECT_EQ(0, graphics.findSlot(Entity::NO_ID));

    // Two level entities that share a number (a hand-edited file): the second one's refresh does
    // not reach the first one's slot.
    Entity& first = withRenderer(5);
    graphics.addEntity(&first);
    Entity& twin = withRenderer(5, "res/twin.png");
    twin.addComponent(allocateComponent<tork::Animator>(&twin, tork::AnimationMap{}));
    // The twin shares id 5, but its components are not the slot's, so its animator is not written
    // into first's slot.
    graphics.refreshEntity(&twin);
    const tork::RenderSlot& own = graphics.getSlots()[graphics.findSlot(5)];
    EXPECT_EQ(rendererOf(first), own.renderer);
    EXPECT_EQ(nullptr, own.animator);
}

TEST_F(GraphicsTest, ClearingForgetsEveryId) {
    Entity& a = withRenderer(1);
    graphics.addEntity(&a);
    graphics.removeEntity(1);
    // Entity 1's freed slot is reused by entity 2, so clearing must drop both the live ids and the
    // free list.
    graphics.addEntity(&withRenderer(2));
    graphics.clearEntities();
    EXPECT_EQ(0u, graphics.getRegisteredIdCount());
    EXPECT_EQ(0, graphics.getSlotCount());
    EXPECT_TRUE(graphics.getFreeSlots().empty());

    Entity& next = withRenderer(3);
    graphics.addEntity(&next);
    // Neither the unloaded level's id 2 nor the old entity a may reach next's slot 0.
    graphics.removeEntity(2); // an id of the unloaded level
    graphics.refreshEntity(&a);
    EXPECT_EQ(rendererOf(next), graphics.getSlots()[0].renderer);
    EXPECT_TRUE(graphics.getFreeSlots().empty());
}

TEST_F(GraphicsTest, RegistrationTakesDrawnComponentsOnly) {
    Entity& bare = make("bare");
    bare.id = 1;
    bare.addComponent(allocateComponent<tork::Transform>(&bare));
    graphics.addEntity(&bare);
    // A Transform alone is nothing to draw, so no slot is made.
    EXPECT_EQ(0, graphics.getSlotCount());

    Entity& label = make("label");
    label.id = 2;
    // A Text component alone earns a slot, with no renderer in it.
    label.addComponent(allocateComponent<tork::Text>(&label, "hi", 1.0f, tork::Vec3(1, 1, 1), 0.0f, 0.0f));
    graphics.addEntity(&label);
    ASSERT_EQ(0, graphics.findSlot(2));
    EXPECT_NE(nullptr, graphics.getSlots()[0].text);
    EXPECT_EQ(nullptr, graphics.getSlots()[0].renderer);

    // A second registration keeps the one slot, so one removal empties it.
    Entity& sprite = withRenderer(3);
    graphics.addEntity(&sprite);
    // Registering twice keeps one slot: the count is 2, one for label and one for sprite.
    graphics.addEntity(&sprite);
    EXPECT_EQ(2, graphics.getSlotCount());
    graphics.removeEntity(3);
    for (const auto& slot : graphics.getSlots())
        EXPECT_NE(rendererOf(sprite), slot.renderer);

    // A refresh adds what the entity gained and keeps what it lacks.
    graphics.addEntity(&sprite);
    sprite.addComponent(allocateComponent<tork::Animator>(&sprite, tork::AnimationMap{}));
    // The refresh adds the new Animator to the slot that exists.
    graphics.refreshEntity(&sprite);
    const auto& slot = graphics.getSlots()[graphics.findSlot(3)];
    EXPECT_EQ(sprite.getComponent<tork::Animator>(), slot.animator);
    // Only the animator is cleared; the renderer stays in the slot.
    graphics.removeAnimator(3);
    EXPECT_EQ(nullptr, graphics.getSlots()[graphics.findSlot(3)].animator);
    EXPECT_EQ(rendererOf(sprite), graphics.getSlots()[graphics.findSlot(3)].renderer);
}

// --- Layers and queues ---

TEST_F(GraphicsTest, LayersRouteToTheirQueues) {
    // Expected queue counts after one quad of the given layer is submitted.
    struct Case {
        int layer;
        int background, world, ui, overlay;
    };
    // Layer 0 goes to background, 1 to world and 2 to UI. Layer 3 goes to both world and overlay.
    // Any other layer, such as 5 or -1, falls to world.
    const Case cases[] = {{0, 1, 0, 0, 0}, {1, 0, 1, 0, 0}, {2, 0, 0, 1, 0},
                          {3, 0, 1, 0, 1}, {5, 0, 1, 0, 0}, {-1, 0, 1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("layer " + std::to_string(c.layer));
        // A local Graphics per case, so every count starts at zero.
        Graphics g;
        QuadMesh quad = quadOf(1, 1, c.layer);
        g.submitQuad(&quad);
        EXPECT_EQ(c.background, g.getBackgroundCount());
        EXPECT_EQ(c.world, g.getWorldCount());
        EXPECT_EQ(c.ui, g.getUICount());
        EXPECT_EQ(c.overlay, g.getOverlayCount());
    }
}

TEST_F(GraphicsTest, QuadQueuesHoldEveryQuadOfTheFrameAndDebugListsStopAtTheirLimit) {
    // Far past every queue's starting length: a painted level of thousands of tiles.
    const unsigned basic = shaderId("BasicTexShader");
    const unsigned ui = shaderId("UIShader");
    // 3000 world quads plus 1200 layer-3 quads, which also enter the world queue, give the world
    // count of 4200 checked below.
    std::vector<QuadMesh> world(3000, quadOf(1, basic, 1));
    std::vector<QuadMesh> overlay(1200, quadOf(2, basic, 3));
    std::vector<QuadMesh> background(30, quadOf(3, basic, 0));
    std::vector<QuadMesh> hud(1200, quadOf(4, ui, 2));
    // 1200 shapes exceed the world debug list, which holds WORLD_DEBUG_LENGTH - 1 entries.
    std::vector<tork::BoxShape> shapes(1200);
    std::string err;
    const int lines = errorLines(
        [&] {
            for (auto* list : {&world, &overlay, &background, &hud})
                for (auto& q : *list)
                    graphics.submitQuad(&q);
            for (auto& s : shapes)
                graphics.addDebugShape(&s);
            // 600 lines go past DEBUG_LINE_POINTS, which caps the debug line count.
            for (int i = 0; i < 600; ++i)
                graphics.addDebugLine({0, 0}, {1, 1});
        },
        &err);
    EXPECT_EQ(4200, graphics.getWorldCount());
    EXPECT_EQ(1200, graphics.getOverlayCount());
    EXPECT_EQ(30, graphics.getBackgroundCount());
    EXPECT_EQ(1200, graphics.getUICount());
    EXPECT_EQ(Graphics::WORLD_DEBUG_LENGTH - 1, graphics.getWorldDebugCount());
    EXPECT_EQ(Graphics::DEBUG_LINE_POINTS, graphics.getDebugLineCount());
    EXPECT_EQ(2, lines) << err; // the two debug lists, once each; no quad is refused

    // Every quad reaches the batch: each texture's draws add up to its quads (the overlay's
    // twice), however the batch splits them into mappings.
    graphics.update(0.0f, nullptr);
    std::map<unsigned, int> quadsByTexture;
    for (const auto& draw : graphics.getQuadBatch().getDraws())
        quadsByTexture[draw.textureId] += draw.indexCount / 6;
    EXPECT_EQ(3000, quadsByTexture[1]);
    // 2400: the 1200 overlay quads are each drawn twice, once with the world and once on top.
    EXPECT_EQ(2400, quadsByTexture[2]);
    EXPECT_EQ(30, quadsByTexture[3]);
    EXPECT_EQ(1200, quadsByTexture[4]);

    // The next frame starts empty and keeps the grown queues.
    const std::size_t worldLength = graphics.getWorldQueue().size();
    EXPECT_EQ(0, graphics.getWorldCount());
    QuadMesh one = quadOf(1, basic, 1);
    graphics.submitQuad(&one);
    EXPECT_EQ(worldLength, graphics.getWorldQueue().size());
}

// --- Runs ---

TEST_F(GraphicsTest, RunsSplitOnTextureOrShaderChange) {
    const unsigned basic = shaderId("BasicTexShader");
    const unsigned ui = shaderId("UIShader");
    // Runs: texture 1 with basic twice gives 12 indices, texture 2 with basic gives 6, texture 2
    // with ui twice gives 12, and texture 1 with basic gives 6. That makes four draws.
    std::vector<QuadMesh> quads = {quadOf(1, basic), quadOf(1, basic), quadOf(2, basic),
                                   quadOf(2, ui),    quadOf(2, ui),    quadOf(1, basic)};
    for (auto& q : quads)
        graphics.submitQuad(&q);
    graphics.update(0.0f, nullptr);
    EXPECT_EQ((std::vector<DrawTuple>{{1, basic, 12}, {2, basic, 6}, {2, ui, 12}, {1, basic, 6}}),
              tuples(nonEmpty(graphics.getQuadBatch().getDraws())));

    // The next frame continues the last run: the same first quad starts no new one.
    graphics.getQuadBatch().clearDraws();
    QuadMesh same = quadOf(1, basic);
    graphics.submitQuad(&same);
    graphics.update(0.0f, nullptr);
    // Passes with nothing to draw record 0 indices, so both 6 and 0 are allowed.
    for (const auto& draw : graphics.getQuadBatch().getDraws())
        EXPECT_TRUE(draw.indexCount == 6 || draw.indexCount == 0);
    EXPECT_EQ(1u, nonEmpty(graphics.getQuadBatch().getDraws()).size());
}

TEST_F(GraphicsTest, AQuadWithoutAProgramIsNotDrawn) {
    // Program 0 is what a quad gets when neither its shader nor the default one was built.
    const unsigned basic = shaderId("BasicTexShader");
    // The two program-0 quads are dropped, and they do not break the run: the two basic texture-1
    // quads on either side join into one 12-index draw.
    std::vector<QuadMesh> quads = {quadOf(1, basic), quadOf(1, 0), quadOf(2, 0), quadOf(1, basic)};
    for (auto& q : quads)
        graphics.submitQuad(&q);
    graphics.update(0.0f, nullptr);
    EXPECT_EQ((std::vector<DrawTuple>{{1, basic, 12}}), tuples(nonEmpty(graphics.getQuadBatch().getDraws())));
}

TEST_F(GraphicsTest, ALayerThreeQuadIsDrawnWithTheWorldAndAgainOnTop) {
    Entity& over = withRenderer(1, "res/over.png", 3);
    Entity& ui = withRenderer(2, "res/ui.png", 2, "UIShader");
    // Nothing is submitted by hand; the update itself submits the registered renderers.
    graphics.addEntity(&over);
    graphics.addEntity(&ui);
    graphics.update(0.0f, nullptr);
    const unsigned overTexture = rendererOf(over)->quad.textureId;
    const unsigned uiTexture = rendererOf(ui)->quad.textureId;
    // World pass, UI pass, overlay: the overlay quad comes after the UI.
    EXPECT_EQ((std::vector<DrawTuple>{{overTexture, shaderId("BasicTexShader"), 6},
                                      {uiTexture, shaderId("UIShader"), 6},
                                      {overTexture, shaderId("BasicTexShader"), 6}}),
              tuples(nonEmpty(graphics.getQuadBatch().getDraws())));
}

TEST_F(GraphicsTest, WaterValuesGoUpOncePerWaterRunInTheSpritePass) {
    const unsigned water = shaderId("WaterShader");
    // The world pass sees runs [5, 5] and [6], so the hook runs once per run, with the first quad
    // of each run: 0.5 and 0.9, never 0.7. The layer-2 quad goes to the UI pass.
    std::vector<QuadMesh> quads = {quadOf(5, water), quadOf(5, water), quadOf(6, water), quadOf(5, water, 2)};
    quads[0].waterAmplitude = 0.5f;
    quads[1].waterAmplitude = 0.7f;
    quads[2].waterAmplitude = 0.9f;
    std::vector<float> uploaded;
    // The hook replaces the uniform upload and records the amplitude it would send.
    graphics.getHooks().setWaterUniforms = [&](const QuadMesh& q) { uploaded.push_back(q.waterAmplitude); };
    for (auto& q : quads)
        graphics.submitQuad(&q);
    graphics.update(0.0f, nullptr);
    // The UI pass (layer 2) uploads none.
    EXPECT_EQ((std::vector<float>{0.5f, 0.9f}), uploaded);
}

TEST_F(GraphicsTest, AFullQuadBufferIsDrawnInChunks) {
    QuadBatch batch;
    batch.setRecording(true);
    QuadMesh quad = quadOf(3, 1);
    ASSERT_TRUE(batch.begin());
    // 2 * MAX_QUADS + 10 quads give two full draws of MAX_INDICES each, then 10 quads, or 60
    // indices. The record starts with an empty draw of texture 0 and shader 0.
    for (int i = 0; i < 2 * QuadBatch::MAX_QUADS + 10; ++i)
        batch.submit(&quad);
    batch.end();
    batch.flush();
    EXPECT_EQ((std::vector<DrawTuple>{
                  {0, 0, 0}, {3, 1, QuadBatch::MAX_INDICES}, {3, 1, QuadBatch::MAX_INDICES}, {3, 1, 60}}),
              tuples(batch.getDraws()));
}

TEST_F(GraphicsTest, LineBatchNeverSplitsAnOutlineOrOverrunsItsBuffer) {
    tork::LineBatch batch;
    batch.setRecording(true);
    // Each box outline adds 8 vertices, so these shapes give 8 * 999 of the total below.
    std::vector<tork::BoxShape> shapes(Graphics::WORLD_DEBUG_LENGTH - 1);
    ASSERT_TRUE(batch.begin());
    for (auto& s : shapes)
        batch.addBoxShapeOutline(&s, tork::Color{});
    // 2001 points, an odd count; every one is still counted in the total.
    std::vector<tork::Vector2D::Vector2D> points(2001);
    const int count = static_cast<int>(points.size());
    batch.addLines(points.data(), &count, tork::Color{});
    batch.end();
    batch.flush();

    int total = 0;
    for (const auto& draw : batch.getDraws()) {
        // No draw may go over the buffer's vertex capacity.
        EXPECT_LE(draw.vertexCount, tork::LineBatch::MAX_VERTICES);
        total += draw.vertexCount;
    }
    // 7992 outline vertices plus 2001 line points: nothing is lost across the chunks.
    EXPECT_EQ(8 * 999 + 2001, total);
    // Chunks of outlines hold whole outlines.
    EXPECT_EQ(0, batch.getDraws()[0].vertexCount % 8);
}

// --- What a frame draws ---

TEST_F(GraphicsTest, ActiveFlagsDecideWhatIsAnimatedAndDrawn) {
    Entity& shown = withRenderer(1, "res/shown.png");
    Entity& hiddenRenderer = withRenderer(2, "res/hidden.png");
    Entity& inactiveEntity = withRenderer(3, "res/inactive.png");
    for (Entity* e : {&shown, &hiddenRenderer, &inactiveEntity}) {
        e->addComponent(allocateComponent<tork::Animator>(e, tork::AnimationMap{}));
        graphics.addEntity(e);
    }
    // An inactive renderer is neither animated nor drawn.
    rendererOf(hiddenRenderer)->active = false;
    // An inactive entity is still animated, as the expectation below shows, but it is not drawn.
    inactiveEntity.active = false;
    // With the quad 64 wide and centred on x 500, its left edge should be at 468.
    hiddenRenderer.getComponent<tork::Transform>()->setPosition(tork::Vec3(500.0f, 0.0f, 1.0f));

    std::vector<Renderer*> animated;
    // The hook replaces animation and records the renderers in slot order.
    graphics.getHooks().animate = [&](tork::Animator&, Renderer& r) { animated.push_back(&r); };
    graphics.update(0.0f, nullptr);

    EXPECT_EQ((std::vector<Renderer*>{rendererOf(shown), rendererOf(inactiveEntity)}), animated);
    const auto draws = nonEmpty(graphics.getQuadBatch().getDraws());
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(rendererOf(shown)->quad.textureId, draws[0].textureId);
    // The hidden renderer's corners still follow its Transform.
    EXPECT_FLOAT_EQ(500.0f - 32.0f, rendererOf(hiddenRenderer)->quad.vertices[0].x);
}

TEST_F(GraphicsTest, TextsAreDrawnAtTheirOffsetCentred) {
    Entity& label = make("label");
    label.id = 1;
    label.addComponent(allocateComponent<tork::Transform>(&label, 100.0f, 50.0f));
    // Offset (5, -5) on a Transform at (100, 50) gives a draw at (105, 45), with scale 2, a red
    // value of 1 and align 1.
    label.addComponent(
        allocateComponent<tork::Text>(&label, "Score", 2.0f, tork::Vec3(1, 0, 0), 5.0f, -5.0f));
    Entity& hidden = make("hidden");
    hidden.id = 2;
    // This entity has no Transform and its Text is inactive, so no call must come from it.
    hidden.addComponent(allocateComponent<tork::Text>(&hidden, "no", 1.0f, tork::Vec3(), 0.0f, 0.0f));
    hidden.getComponent<tork::Text>()->active = false;
    graphics.addEntity(&label);
    graphics.addEntity(&hidden);

    std::vector<std::string> calls;
    graphics.getHooks().drawText = [&](const std::string& text, float x, float y, float scale,
                                       const tork::Vec3& color, int align) {
        calls.push_back(text + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(scale) + " " + std::to_string(color.x) + " " + std::to_string(align));
    };
    graphics.update(0.0f, nullptr);
    EXPECT_EQ((std::vector<std::string>{"Score 105.000000 45.000000 2.000000 1.000000 1"}), calls);
}

TEST_F(GraphicsTest, DebugOutlinesAndLinesAreDrawnOnlyWithDebugDrawing) {
    tork::BoxShape box;
    graphics.addDebugShape(&box);
    // Without debug drawing, the shape and the rect are discarded at update, so no line draws are
    // made and both counts read zero.
    graphics.addDebugRect({0, 0}, {10, 10});
    graphics.update(0.0f, nullptr);
    EXPECT_TRUE(graphics.getLineBatch().getDraws().empty());
    EXPECT_EQ(0, graphics.getWorldDebugCount());
    EXPECT_EQ(0, graphics.getDebugLineCount());

    // Lines of the frame without debug drawing were discarded, not kept for later.
    graphics.setDebugDraw(true);
    graphics.addDebugShape(&box);
    graphics.update(0.0f, nullptr);
    EXPECT_EQ((std::vector<int>{8}), [&] {
        std::vector<int> counts;
        for (const auto& d : graphics.getLineBatch().getDraws())
            counts.push_back(d.vertexCount);
        return counts;
    }());
    EXPECT_EQ(shaderId("LineShader"), graphics.getLineBatch().getDraws()[0].shaderId);

    // Debug lines use the screen program unless the camera is in perspective.
    graphics.getLineBatch().clearDraws();
    // With the hook reporting a perspective camera, the rect still gives one 8-vertex draw, and
    // the recorded shader is LineShader.
    graphics.getHooks().cameraIsPerspective = [] { return true; };
    graphics.addDebugRect({0, 0}, {10, 10});
    graphics.update(0.0f, nullptr);
    ASSERT_EQ(1u, graphics.getLineBatch().getDraws().size());
    EXPECT_EQ(8, graphics.getLineBatch().getDraws()[0].vertexCount);
    EXPECT_EQ(shaderId("LineShader"), graphics.getLineBatch().getDraws()[0].shaderId);
}

TEST_F(GraphicsTest, UICollidersAreOutlinedInScreenSpace) {
    Entity& button = withRenderer(1, "res/button.png", 2, "UIShader");
    Entity& crate = withRenderer(2, "res/crate.png", 1);
    auto* buttonCollider = allocateComponent<tork::Collider>(
        &button, 10.0f, 10.0f, tork::Vec3(), tork::Vec3(), false, std::string("DEFAULT"), false);
    auto* crateCollider = allocateComponent<tork::Collider>(&crate, 10.0f, 10.0f, tork::Vec3(), tork::Vec3(),
                                                            false, std::string("DEFAULT"), false);
    button.addComponent(buttonCollider);
    crate.addComponent(crateCollider);
    tork::BoxShape a, b;
    // The layer-2 button's collider goes to the UI debug list and the crate's to the world list.
    graphics.addColliderDebugShape(&a, buttonCollider);
    graphics.addColliderDebugShape(&b, crateCollider);
    EXPECT_EQ(1u, graphics.getUIDebugCount());
    EXPECT_EQ(1, graphics.getWorldDebugCount());
}

// --- Viewports and messages ---

TEST(GraphicsViewport, EditorViewportArithmetic) {
    struct Case {
        int w, h;
        int width, height;
        float x, y;
    };
    // For 1920 x 1080, the viewport is two thirds of each side, 1280 x 720, and x 320 leaves equal
    // margins. For 1280 x 720, the width truncates to 853 and x to 213. The 1 x 1 and 0 x 0 cases
    // both give a 0 x 0 viewport with y -17.
    const Case cases[] = {{1920, 1080, 1280, 720, 320.0f, 343.0f},
                          {1280, 720, 853, 480, 213.0f, 223.0f},
                          {1, 1, 0, 0, 0.0f, -17.0f},
                          {0, 0, 0, 0, 0.0f, -17.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const Graphics::Viewport v = Graphics::editorViewport(c.w, c.h);
        EXPECT_EQ(c.width, v.width);
        EXPECT_EQ(c.height, v.height);
        EXPECT_EQ(c.x, v.x);
        EXPECT_EQ(c.y, v.y);
    }
}

// With the editor on, a resize keeps the viewport the editor chose (a game tested beside the
// editor windows stays there); without it, the scene state chooses.
TEST(GraphicsViewport, ResizeKeepsTheEditorsChoiceAndOtherwiseFollowsTheSceneState) {
    tork::Engine engine;
    tork::WindowSystem& window = *engine.addSystem(std::make_unique<tork::WindowSystem>());
    Graphics& graphics = *engine.addSystem(std::make_unique<Graphics>());
    int state = 3;
    // The hook reads the local state, so each case can change it before the resize.
    graphics.getHooks().sceneState = [&] { return state; };

    struct Case {
        int state;
        bool full; // what the editor set last
        int width;
    };
    ASSERT_TRUE(graphics.isEditorUIOn());
    // With the editor UI on, the width after the resize follows the last setter called, whatever
    // the state: the full viewport gives 1920 and the editor viewport gives 1280.
    for (const Case c : {Case{0, false, 1280}, Case{2, false, 1280}, Case{0, true, 1920}, Case{3, true, 1920},
                         Case{3, false, 1280}}) {
        state = c.state;
        c.full ? graphics.setFullViewport() : graphics.setEditorViewport();
        tork::test::resize(window, 1920, 1080);
        EXPECT_EQ(c.width, graphics.getViewportWidth()) << "state " << c.state << " full " << c.full;
    }
    // 343 matches the editor viewport's y for 1920 x 1080 in EditorViewportArithmetic, since the
    // last case chose the editor viewport.
    EXPECT_EQ(343.0f, graphics.getViewportY());

    tork::msg::Message off(tork::msg::EDITOR_UI_OFF);
    graphics.handleMessage(&off);
    EXPECT_FALSE(graphics.isEditorUIOn());
    // With the editor UI off, only the state decides: states 0 and 2 give the full 1920, while 1
    // and 3 give the editor's 1280, whatever the setter.
    for (const Case c :
         {Case{0, false, 1920}, Case{1, true, 1280}, Case{2, false, 1920}, Case{3, true, 1280}}) {
        state = c.state;
        c.full ? graphics.setFullViewport() : graphics.setEditorViewport();
        tork::test::resize(window, 1920, 1080);
        EXPECT_EQ(c.width, graphics.getViewportWidth()) << "state " << c.state << " full " << c.full;
    }

    // Without a scene the start state holds: the editor's viewport.
    graphics.getHooks().sceneState = nullptr;
    graphics.setFullViewport();
    // The resize message is sent straight to Graphics, not through the window helper.
    tork::msg::Message resizedMessage(tork::msg::WINDOW_RESIZED);
    graphics.handleMessage(&resizedMessage);
    EXPECT_EQ(1280, graphics.getViewportWidth());
}

TEST(GraphicsInit, WithoutAWindowThereIsNoContextAndOneLine) {
    Graphics graphics;
    ::testing::internal::CaptureStderr();
    graphics.init();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // With no window, init must print exactly one line and leave Graphics not ready.
    EXPECT_FALSE(graphics.isReady());
    EXPECT_EQ("Graphics: cannot create the GL context: there is no window\n", err);
}

} // namespace

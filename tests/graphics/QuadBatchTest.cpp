// The quad batch's runs, headless: which quads share a draw, what opens a new one, and which
// quad a run's hook sees. The graphics system's passes all go through this one splitting.
#include "graphics/QuadBatch.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using tork::QuadBatch;
using tork::QuadMesh;

namespace {

using DrawTuple = std::tuple<unsigned, unsigned, int>;

// Turns each recorded draw into a (texture id, shader id, index count) tuple so a whole pass can
// be checked against a case's list in one assertion.
std::vector<DrawTuple> tuples(const std::vector<QuadBatch::Draw>& draws) {
    std::vector<DrawTuple> out;
    for (const auto& draw : draws)
        out.emplace_back(draw.textureId, draw.shaderId, draw.indexCount);
    return out;
}

// One quad of a case: only the texture and shader pair, which is all that decides where runs
// split.
struct Quad {
    unsigned texture, shader;
};

} // namespace

TEST(QuadBatch, ATextureOrProgramChangeOpensARunAndNothingElseDoes) {
    const struct {
        const char* name;
        std::vector<Quad> quads;
        std::vector<DrawTuple> draws; // the first continues what the batch drew last: (0, 0)
        std::vector<bool> opened;
    } cases[] = {
        {"empty pass", {}, {{0, 0, 0}}, {}},
        {"same as the last run", {{0, 0}, {0, 0}}, {{0, 0, 12}}, {false, false}},
        {"one texture", {{1, 5}, {1, 5}, {1, 5}}, {{0, 0, 0}, {1, 5, 18}}, {true, false, false}},
        {"program change, same texture",
         {{1, 5}, {1, 6}, {1, 6}},
         {{0, 0, 0}, {1, 5, 6}, {1, 6, 12}},
         {true, true, false}},
        {"texture change, same program", {{1, 5}, {2, 5}}, {{0, 0, 0}, {1, 5, 6}, {2, 5, 6}}, {true, true}},
        {"back to an earlier pair",
         {{1, 5}, {2, 6}, {1, 5}},
         {{0, 0, 0}, {1, 5, 6}, {2, 6, 6}, {1, 5, 6}},
         {true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh batch, so its first draw continues the (0, 0) pair.
        // Recording keeps the draws for getDraws.
        QuadBatch batch;
        batch.setRecording(true);
        std::vector<QuadMesh> meshes;
        for (const Quad& q : c.quads)
            meshes.emplace_back(q.texture, q.shader, 2.0f, 2.0f);
        // Moving quad i by 10 * i on x gives every quad different corners, so the headless vertex
        // check catches a quad written to the wrong slot.
        for (std::size_t i = 0; i < meshes.size(); ++i)
            for (auto& v : meshes[i].vertices)
                v.x += static_cast<float>(i * 10);
        std::vector<const QuadMesh*> hooked;
        batch.setRunHook([&](const QuadMesh& q) { hooked.push_back(&q); });

        // begin takes the number of quads to come; submit returns true only for a quad that opens
        // a new run.
        ASSERT_TRUE(batch.begin(static_cast<int>(meshes.size())));
        std::vector<bool> opened;
        for (const QuadMesh& m : meshes)
            opened.push_back(batch.submit(&m));
        // Every quad's corners, in submission order, whatever run it is in.
        for (std::size_t i = 0; i < meshes.size(); ++i)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(meshes[i].vertices[k].x, batch.getHeadlessVertices()[4 * i + k].x);
        batch.end();
        batch.flush();

        // Each quad adds six indices: "one texture" gives an empty (0, 0) draw and then one draw
        // of 3 x 6 = 18.
        EXPECT_EQ(c.draws, tuples(batch.getDraws()));
        EXPECT_EQ(c.opened, opened);
        // The hook sees the quad that opened each run, in drawing order.
        std::vector<const QuadMesh*> openers;
        for (std::size_t i = 0; i < meshes.size(); ++i)
            if (opened[i]) openers.push_back(&meshes[i]);
        EXPECT_EQ(openers, hooked);
        // An empty pass leaves the batch's last pair as it was, so only non-empty cases check it.
        if (!meshes.empty()) {
            EXPECT_EQ(c.quads.back().texture, batch.getTextureId());
            EXPECT_EQ(c.quads.back().shader, batch.getShaderId());
        }
    }
}

TEST(QuadBatch, TheNextPassContinuesTheLastRunAndAChunkDoesNotReopenIt) {
    QuadBatch batch;
    batch.setRecording(true);
    int hooks = 0;
    batch.setRunHook([&](const QuadMesh&) { ++hooks; });
    const QuadMesh water(7, 9, 1.0f, 1.0f);
    // One quad more than a chunk holds: the run's draw stops at MAX_INDICES and the last quad's 6
    // indices form a second draw of the same pair, with no second hook call.
    ASSERT_TRUE(batch.begin(QuadBatch::MAX_QUADS + 1));
    for (int i = 0; i < QuadBatch::MAX_QUADS + 1; ++i)
        batch.submit(&water);
    batch.end();
    batch.flush();
    ASSERT_TRUE(batch.begin(1));
    // The next pass submits the pair the batch ended on, so the quad continues that run: submit
    // returns false and the hook count stays at 1, though the pass still records its own draw of
    // 6.
    EXPECT_FALSE(batch.submit(&water));
    batch.end();
    batch.flush();
    EXPECT_EQ((std::vector<DrawTuple>{{0, 0, 0}, {7, 9, QuadBatch::MAX_INDICES}, {7, 9, 6}, {7, 9, 6}}),
              tuples(batch.getDraws()));
    EXPECT_EQ(1, hooks);
}

#include <gtest/gtest.h>

#include <string>

#include "graphics/TextureStore.h"

using tork::TextureStore;

namespace {

// The store is process-wide and never cleared, so every test uses paths of its own.
TEST(TextureStoreTest, EmptyPathHasNoTextureAndIsNotKept) {
    EXPECT_EQ(TextureStore::getTextureId(""), 0u);
    EXPECT_EQ(TextureStore::getTextureName(0), "");
}

TEST(TextureStoreTest, PathsAreExactKeysWithStableIdsAndNamesBack) {
    const unsigned a = TextureStore::getTextureId("res/graphics/ts_a.png");
    const unsigned full = TextureStore::getTextureId("/game/res/graphics/ts_a.png");
    const unsigned b = TextureStore::getTextureId("res/graphics/ts_b.png");
    EXPECT_NE(a, 0u);
    EXPECT_NE(full, 0u);
    EXPECT_NE(a, full);
    EXPECT_NE(a, b);
    EXPECT_EQ(TextureStore::getTextureId("res/graphics/ts_a.png"), a);
    EXPECT_EQ(TextureStore::getTextureName(a), "res/graphics/ts_a.png");
    EXPECT_EQ(TextureStore::getTextureName(full), "/game/res/graphics/ts_a.png");
    EXPECT_EQ(TextureStore::getTextureName(0xFFFFFF00u), "");
}

TEST(TextureStoreTest, RegisteredIdsReplaceAndAreNeverHandedOutAgain) {
    const unsigned first = TextureStore::getTextureId("res/ts_reg_first.png");
    tork::registerTextureName("res/ts_reg_manual.png", first + 1);
    EXPECT_EQ(TextureStore::getTextureId("res/ts_reg_manual.png"), first + 1);
    const unsigned next = TextureStore::getTextureId("res/ts_reg_next.png");
    EXPECT_NE(next, first + 1);
    EXPECT_NE(next, first);

    tork::registerTextureName("res/ts_reg_first.png", 777777u);
    EXPECT_EQ(tork::getTextureId("res/ts_reg_first.png"), 777777u);
    EXPECT_EQ(TextureStore::getTextureName(777777u), "res/ts_reg_first.png");
}

TEST(TextureStoreTest, WithoutHeadlessModeOnlyKeptPathsHaveIds) {
    const unsigned kept = TextureStore::getTextureId("res/ts_kept.png");
    ASSERT_TRUE(TextureStore::isHeadless());
    TextureStore::setHeadless(false);
    EXPECT_EQ(TextureStore::getTextureId("res/ts_never_seen.png"), 0u);
    EXPECT_EQ(TextureStore::getTextureId("res/ts_kept.png"), kept);
    TextureStore::setHeadless(true);
    EXPECT_NE(TextureStore::getTextureId("res/ts_never_seen.png"), 0u);
}

} // namespace

/*
 * Checks the Tiles component, which keeps a list of grid entries (x, y, texture name, texture id)
 * and builds one drawn tile entity for each named entry. The first fixture's readOnto reads a JSON
 * object in full mode onto a new entity and returns what the read printed to stderr, so each test
 * can count error lines. The inherited fixture checks at teardown that every byte went back to the
 * block. The tests cover placement on the grid, move and rebuild, the bounds set by "size",
 * serialization round trips, nameless entries, clones, duplicates and reading modes. A second
 * fixture drives the same component through the entity factory, checking which tiles hold a
 * drawing slot and that a level saves back unchanged.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "entity/ComponentReaderTable.h"
#include "entity/EntityFactory.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "graphics/TextureStore.h"
#include "simulation/Tiles.h"
#include "support/ComponentTestSupport.h"
#include "support/InstalledBlock.h"
#include "support/LevelStart.h"
#include "support/TempDir.h"
#include "support/TestText.h"

using componenttest::context;
using tork::Entity;
using tork::ReadMode;
using tork::Renderer;
using tork::TileInfo;
using tork::Tiles;
using tork::Transform;
using tork::Vec3;
using tork::test::countLines;
using tork::test::parseJson;

namespace {

class TilesTest : public componenttest::ComponentTest {
protected:
    // Tile entities are checked by where their Transform stands, z included.
    static Vec3 at(const Entity* tile) { return tile->getComponent<Transform>()->getPosition(); }

    // Reads object in full mode onto a new entity at (ox, oy); returns the stderr of the read.
    std::string readOnto(Entity*& owner, const Json::Value& object, float ox = 0.0f, float oy = 0.0f) {
        // The owner is assigned before the read, so the caller gets the entity even when the read
        // reports errors; the fixture destroys it at teardown.
        owner = makeEntityAt(ox, oy);
        // Only the read is captured, so making the entity cannot add lines to the returned text.
        testing::internal::CaptureStderr();
        Tiles::readFull(*owner, object, context(ReadMode::Full));
        return testing::internal::GetCapturedStderr();
    }
};

// The second entry's fractional y (0.5) shows grid coordinates are not rounded: its tile lands
// half a step off.
const char* const TWO_TILES = R"({"size": 2, "tiles": [
    {"x": 2, "y": 1, "name": "res/textures/grass.png"},
    {"x": -1, "y": 0.5, "name": "res/textures/rock.png"}]})";

TEST_F(TilesTest, TileEntitiesStandOnTheGridWithATransformAndARenderer) {
    Entity* owner = nullptr;
    // An empty string means the read printed nothing to stderr.
    EXPECT_EQ(readOnto(owner, parseJson(TWO_TILES), 100.0f, 50.0f), "");
    const Tiles* tiles = owner->getComponent<Tiles>();
    ASSERT_NE(tiles, nullptr);
    ASSERT_EQ(tiles->tiles.size(), 2u);
    ASSERT_EQ(tiles->tileEntities.size(), 2u);

    // Read from a file, the grid is offset by the owner's position.
    EXPECT_EQ(at(tiles->tileEntities[0]), Vec3(356.0f, -78.0f, 1.0f));
    // Entry (−1, 0.5): x = 100 − 128 = −28 and y = 50 − 0.5·128 = −14.
    EXPECT_EQ(at(tiles->tileEntities[1]), Vec3(-28.0f, -14.0f, 1.0f));
    const TileInfo& first = tiles->tiles[0];
    EXPECT_EQ(first.x, 2.0f);
    EXPECT_EQ(first.y, 1.0f);
    EXPECT_EQ(first.name, "res/textures/grass.png");
    // The id matches what getTextureId gives for the entry's name, and two different names give
    // two different ids.
    EXPECT_EQ(first.textureId, tork::getTextureId("res/textures/grass.png"));
    EXPECT_NE(first.textureId, tiles->tiles[1].textureId);

    // Each tile entity is active, not transient, unnamed and unparented, with an unrotated,
    // unscaled Transform and a Renderer whose quad is one TILE_SIZE square on layer 1.
    for (const Entity* tile : tiles->tileEntities) {
        EXPECT_TRUE(tile->active);
        EXPECT_FALSE(tile->transient);
        EXPECT_EQ(tile->name, "");
        EXPECT_EQ(tile->parent, nullptr);
        const Transform* t = tile->getComponent<Transform>();
        EXPECT_EQ(t->rotation, 0.0f);
        EXPECT_EQ(t->scale.x, 1.0f);
        EXPECT_EQ(t->scale.y, 1.0f);
        Renderer* r = tile->getComponent<Renderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->getQuad()->width, Tiles::TILE_SIZE);
        EXPECT_EQ(r->getQuad()->height, Tiles::TILE_SIZE);
        EXPECT_EQ(r->getQuad()->layer, 1);
        EXPECT_EQ(r->type, 0);
    }
    // The Renderer's first texture state carries the entry's name.
    EXPECT_EQ(tiles->tileEntities[1]->getComponent<Renderer>()->textureStates[0].file,
              "res/textures/rock.png");
    // The tiles are no children of the owner.
    EXPECT_TRUE(owner->children.empty());

    // The constructor's grid starts at the world origin, wherever the owner stands.
    Entity* other = makeEntityAt(100.0f, 50.0f);
    // Built straight from a tile list, the component ignores the owner's (100, 50): entry (2, 1)
    // goes to (2·128, −1·128) = (256, −128).
    Tiles* built = tork::allocateComponent<Tiles>(other, tiles->tiles);
    other->addComponent(built);
    EXPECT_EQ(at(built->tileEntities[0]), Vec3(256.0f, -128.0f, 1.0f));
    // The entries passed to the constructor keep the same texture ids.
    EXPECT_EQ(built->tiles[1].textureId, tiles->tiles[1].textureId);
}

// The tile editor writes an edited list back and rebuilds; the editor moves tiles with their owner.
TEST_F(TilesTest, RebuildPlacesEveryEntryByTheOwnerAndMoveShiftsTheTiles) {
    Entity* owner = nullptr;
    readOnto(owner, parseJson(TWO_TILES), 100.0f, 50.0f);
    Tiles* tiles = owner->getComponent<Tiles>();
    ASSERT_NE(tiles, nullptr);
    // move shifts every tile entity by the offset and leaves the owner's Transform where it was.
    tiles->move(Vec3(10.0f, 0.0f));
    EXPECT_EQ(at(tiles->tileEntities[0]), Vec3(366.0f, -78.0f, 1.0f));
    EXPECT_EQ(at(tiles->tileEntities[1]), Vec3(-18.0f, -14.0f, 1.0f));
    EXPECT_EQ(owner->getComponent<Transform>()->getPosition(), Vec3(100.0f, 50.0f, 1.0f));

    // Moving only the owner leaves the tiles; a rebuild puts them back on its grid.
    owner->getComponent<Transform>()->setPosition(Vec3(0.0f, 0.0f, 1.0f));
    // Setting the owner's position does not reach the tile entities; they follow the owner only on
    // a rebuild.
    EXPECT_EQ(at(tiles->tileEntities[0]), Vec3(366.0f, -78.0f, 1.0f));
    // Dropping the last entry checks that rebuild sizes tileEntities from the list, not from the
    // old entities.
    tiles->tiles.pop_back();
    // The id is set to a value no texture lookup gave, so the check below shows rebuild keeps the
    // stored id.
    tiles->tiles[0].textureId = 4242; // kept, not looked up again
    const std::uint32_t bytesBefore = block.usedBytes();
    // rebuild frees the old tile entities and builds one for each remaining entry at the owner's
    // new place: (0, 0) + (2·128, −1·128) = (256, −128).
    tiles->rebuild();
    ASSERT_EQ(tiles->tileEntities.size(), 1u);
    EXPECT_EQ(at(tiles->tileEntities[0]), Vec3(256.0f, -128.0f, 1.0f));
    EXPECT_EQ(tiles->tiles[0].textureId, 4242u);
    // Fewer bytes in use shows the old entities went back to the block, not just out of the list.
    EXPECT_LT(block.usedBytes(), bytesBefore) << "the old tile entities were freed";
}

TEST_F(TilesTest, SizeNeverReadsPastTheTilesArray) {
    const std::string three =
        R"([{"x": 0, "name": "a.png"}, {"x": 1, "name": "b.png"}, {"x": 2, "name": "c.png"}])";
    struct Case {
        std::string object;
        unsigned tiles;
        int lines;
    };
    // Expected: no size reads nothing; a size within the array reads that many; a size past the
    // array, or a negative or non-numeric size, reads the whole array with one line; missing or
    // non-array tiles read nothing; a non-object entry is skipped; a wrong-typed x keeps the
    // entry; a top-level array reads nothing.
    const Case cases[] = {
        {R"({"size": 0, "tiles": )" + three + "}", 0, 0},
        {R"({"tiles": )" + three + "}", 0, 0},
        {R"({"size": 2, "tiles": )" + three + "}", 2, 0},
        {R"({"size": 3, "tiles": )" + three + "}", 3, 0},
        {R"({"size": 7, "tiles": )" + three + "}", 3, 1},
        {R"({"size": 4})", 0, 1},
        {R"({"size": -1, "tiles": )" + three + "}", 3, 1},
        {R"({"size": "three", "tiles": )" + three + "}", 3, 1},
        {R"({"size": [3], "tiles": )" + three + "}", 3, 1},
        {R"({"size": 2, "tiles": {"x": 1}})", 0, 1},
        {R"({"size": 3, "tiles": [{"x": 0, "name": "a.png"}, 5, {"x": 2, "name": "c.png"}]})", 2, 1},
        {R"({"size": 1, "tiles": [{"x": "left", "y": 1, "name": "a.png"}]})", 1, 1},
        {R"([1, 2])", 0, 1},
    };
    // Each case gets a new owner, so an earlier case's component cannot count as a duplicate.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        Entity* owner = nullptr;
        const std::string errors = readOnto(owner, parseJson(c.object));
        EXPECT_EQ(countLines(errors), c.lines) << errors;
        if (c.lines > 0) {
            // Every error line names the context's file and the component.
            EXPECT_NE(errors.find("level.json: TilesComponent"), std::string::npos) << errors;
        }
        const Tiles* tiles = owner->getComponent<Tiles>();
        ASSERT_NE(tiles, nullptr);
        EXPECT_EQ(tiles->tiles.size(), c.tiles);
        EXPECT_EQ(tiles->tileEntities.size(), c.tiles);
    }
    // What is read is read in order, and a member of the wrong type keeps its default.
    Entity* owner = nullptr;
    // Size 9 over two entries reads both; "y": "up" keeps 0 and the missing name keeps an empty
    // string.
    readOnto(owner, parseJson(R"({"size": 9, "tiles": [{"x": 4, "y": "up", "name": "a.png"}, {"x": 5}]})"));
    const Tiles* tiles = owner->getComponent<Tiles>();
    ASSERT_EQ(tiles->tiles.size(), 2u);
    EXPECT_EQ(tiles->tiles[0].x, 4.0f);
    EXPECT_EQ(tiles->tiles[0].y, 0.0f);
    EXPECT_EQ(tiles->tiles[1].x, 5.0f);
    EXPECT_EQ(tiles->tiles[1].name, "");
}

TEST_F(TilesTest, SerializeWritesTheListAndReadsBackTheSame) {
    Entity* owner = nullptr;
    readOnto(owner, parseJson(TWO_TILES), 30.0f, -40.0f);
    Json::Value written;
    // serialize wraps the list under a "TilesComponent" key, with "size" as the list length.
    owner->getComponent<Tiles>()->serialize(written);
    EXPECT_EQ(written, parseJson(R"({"TilesComponent": {"size": 2, "tiles": [
        {"x": 2.0, "y": 1.0, "name": "res/textures/grass.png"},
        {"x": -1.0, "y": 0.5, "name": "res/textures/rock.png"}]}})"));
    // x was the integer 2 in the input yet is written as a double.
    EXPECT_TRUE(written["TilesComponent"]["tiles"][0]["x"].isDouble());

    Entity* again = nullptr;
    // Reading the written object and writing it again must give the same JSON, so a round trip
    // loses or changes no field.
    readOnto(again, written["TilesComponent"]);
    Json::Value rewritten;
    again->getComponent<Tiles>()->serialize(rewritten);
    EXPECT_EQ(rewritten, written);

    // A prefab instance writes the same as a plain entity; an empty list reads back as empty.
    owner->prefabName = "Platform";
    Json::Value asInstance;
    owner->getComponent<Tiles>()->serialize(asInstance);
    EXPECT_EQ(asInstance, written);

    // A component allocated without a list writes size 0 and no tiles array; no entity owns it, so
    // it is destroyed by hand.
    Tiles* empty = tork::allocateComponent<Tiles>(makeEntity());
    Json::Value none;
    empty->serialize(none);
    tork::memory::destroy(empty);
    EXPECT_EQ(none, parseJson(R"({"TilesComponent": {"size": 0}})"));

    // A target that is not an object gets one error line and is left as it was.
    Json::Value notAnObject(3);
    testing::internal::CaptureStderr();
    owner->getComponent<Tiles>()->serialize(notAnObject);
    EXPECT_EQ(countLines(testing::internal::GetCapturedStderr()), 1);
    EXPECT_EQ(notAnObject, Json::Value(3));
}

// A tile without a texture name would be a black square: it gets no tile entity, one line
// names them all, and the list still writes back as it was read.
TEST_F(TilesTest, NamelessTilesAreKeptButNotDrawn) {
    const Json::Value object = parseJson(R"({"size": 3, "tiles": [
        {"x": 0.0, "y": 0.0, "name": ""}, {"x": 1.0, "y": 0.0, "name": "res/textures/grass.png"},
        {"x": 2.0, "y": 0.0, "name": ""}]})");
    Entity* owner = nullptr;
    const std::string errors = readOnto(owner, object);
    // The two nameless entries share one error line that counts them.
    EXPECT_EQ(countLines(errors), 1) << errors;
    EXPECT_NE(errors.find("level.json: TilesComponent: 2 tiles have an empty 'name'"), std::string::npos)
        << errors;
    Tiles* tiles = owner->getComponent<Tiles>();
    ASSERT_EQ(tiles->tiles.size(), 3u);
    // Maps each slot of tileEntities to whether it holds an entity; a nameless entry keeps a null
    // slot, so indexes in tileEntities still match those in tiles.
    auto built = [](const Tiles& t) {
        std::vector<bool> out;
        for (const Entity* tile : t.tileEntities)
            out.push_back(tile != nullptr);
        return out;
    };
    EXPECT_EQ(built(*tiles), (std::vector<bool>{false, true, false}));

    Json::Value written;
    tiles->serialize(written);
    // Nameless entries are written back exactly as they were read.
    EXPECT_EQ(written["TilesComponent"], object);

    // Rebuilding, moving and copying pass over the missing tile entities, and say nothing.
    testing::internal::CaptureStderr();
    // rebuild, move and clone must each step over null slots and print nothing; the clone keeps
    // the same pattern of null slots.
    tiles->rebuild();
    tiles->move(Vec3(5.0f, 0.0f, 0.0f));
    Tiles* copy = static_cast<Tiles*>(tiles->clone());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(built(*tiles), (std::vector<bool>{false, true, false}));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(built(*copy), (std::vector<bool>{false, true, false}));
    // The clone is attached to no entity, so it is destroyed here.
    tork::memory::destroy(copy);
}

TEST_F(TilesTest, ACloneBuildsTileEntitiesOfItsOwn) {
    Entity* owner = nullptr;
    readOnto(owner, parseJson(TWO_TILES), 100.0f, 50.0f);
    Tiles* source = owner->getComponent<Tiles>();
    // A tile moved after the read: the copy shows it where it now stands.
    source->tileEntities[1]->getComponent<Transform>()->setPosition(Vec3(7.0f, 8.0f, 1.0f));

    const std::uint32_t before = block.usedBytes();
    // A clone copies the entry list and builds new tile entities at the source tiles' current
    // positions, so the tile moved to (7, 8) stands there in the copy too.
    Tiles* copy = static_cast<Tiles*>(source->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    // The clone keeps the source's owner as its game object.
    EXPECT_EQ(copy->getGameObject(), owner);
    ASSERT_EQ(copy->tiles.size(), 2u);
    ASSERT_EQ(copy->tileEntities.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(copy->tiles[i].x, source->tiles[i].x);
        EXPECT_EQ(copy->tiles[i].y, source->tiles[i].y);
        EXPECT_EQ(copy->tiles[i].name, source->tiles[i].name);
        EXPECT_EQ(copy->tiles[i].textureId, source->tiles[i].textureId);
        EXPECT_NE(copy->tileEntities[i], source->tileEntities[i]);
        EXPECT_EQ(at(copy->tileEntities[i]), at(source->tileEntities[i]));
        EXPECT_EQ(copy->tileEntities[i]->getComponent<Renderer>()->textureStates[0].file,
                  source->tiles[i].name);
    }
    // The clone's new tile entities take memory from the block.
    EXPECT_GT(block.usedBytes(), before);

    // Either one may go first: each frees only its own tile entities, and the memory used
    // comes back to where it was before the copy (the fixture checks the rest at the end).
    tork::memory::destroy(copy);
    // Destroying the copy frees exactly what the clone took, and the source's tiles stay where
    // they were.
    EXPECT_EQ(block.usedBytes(), before);
    ASSERT_EQ(at(source->tileEntities[0]), Vec3(356.0f, -78.0f, 1.0f));
    Tiles* second = static_cast<Tiles*>(source->clone());
    // Removing the source frees its tiles; the second clone's own entities stay in place.
    owner->removeComponent<Tiles>();
    EXPECT_EQ(at(second->tileEntities[0]), Vec3(356.0f, -78.0f, 1.0f));
    tork::memory::destroy(second);
}

TEST_F(TilesTest, ADuplicateTilesIsFreedWithItsTileEntities) {
    Entity* owner = makeEntityAt(0.0f, 0.0f);
    Tiles::readFull(*owner, parseJson(TWO_TILES), context(ReadMode::Full));
    const Tiles* first = owner->getComponent<Tiles>();
    const std::uint32_t before = block.usedBytes();
    testing::internal::CaptureStderr();
    // A second read onto an owner that already has Tiles prints one line and keeps the first; the
    // unchanged byte count shows the second component and its tile entities were freed.
    Tiles::readFull(*owner, parseJson(TWO_TILES), context(ReadMode::Full));
    EXPECT_EQ(countLines(testing::internal::GetCapturedStderr()), 1);
    EXPECT_EQ(owner->getComponent<Tiles>(), first);
    EXPECT_EQ(block.usedBytes(), before);
}

TEST_F(TilesTest, ReadingModes) {
    // The reader table maps "TilesComponent" to the full and blueprint readers and has no prefab
    // reader.
    const tork::ComponentReader* row = tork::ComponentReaderTable::find("TilesComponent");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->readFull, &Tiles::readFull);
    EXPECT_EQ(row->readBlueprint, &Tiles::readBlueprint);
    EXPECT_EQ(row->readPrefab, nullptr);

    // Blueprint: built and returned, not added; the owner's Transform offsets the tiles too.
    Entity* blueprint = makeBlueprint("Platform");
    blueprint->addComponent(tork::allocateComponent<Transform>(blueprint, 10.0f, 20.0f));
    // readBlueprint returns the component without adding it, so the caller attaches it; its tiles
    // still take the blueprint's Transform (10, 20): (10 + 256, 20 − 128) = (266, −108).
    Tiles* read = static_cast<Tiles*>(
        Tiles::readBlueprint(*blueprint, parseJson(TWO_TILES), context(ReadMode::Blueprint)));
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(blueprint->hasComponent<Tiles>());
    blueprint->addComponent(read);
    EXPECT_EQ(at(read->tileEntities[0]), Vec3(266.0f, -108.0f, 1.0f));
    // A blueprint's tiles are not drawn: each copy draws its own.
    EXPECT_FALSE(read->drawsTiles());

    // Copying the blueprint entity and pointing its components at the copy gives it a Tiles of its
    // own, which draws and holds tile entities apart from the blueprint's.
    Entity* copy = tork::memory::create<Entity>(*blueprint);
    // Handed to the fixture so teardown destroys it.
    entities.push_back(copy);
    copy->setComponentsOwner(copy);
    Tiles* copied = copy->getComponent<Tiles>();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->drawsTiles());
    EXPECT_NE(copied->tileEntities[0], read->tileEntities[0]);

    // Full mode draws; prefab mode has no reader, so a prefab entry leaves the copy's tiles alone.
    Entity* owner = nullptr;
    readOnto(owner, parseJson(TWO_TILES));
    EXPECT_TRUE(owner->getComponent<Tiles>()->drawsTiles());
    // With no prefab reader, a prefab entry of size 0 leaves the copy's two entries as they were.
    tork::ComponentReaderTable::readPrefab(*copy, parseJson(R"({"TilesComponent": {"size": 0}})"),
                                           "level.json");
    EXPECT_EQ(copy->getComponent<Tiles>()->tiles.size(), 2u);
}

// --- Through the entity factory ---

class TilesFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a BP directory with a Platform blueprint whose Transform is at x 64 and
        // whose one wood tile sits at (1, 2).
        std::filesystem::create_directories(dir.path + "/BP");
        dir.write("BP/Platform.json", R"({"TransformComponent": {"x": 64, "y": 0},
            "TilesComponent": {"size": 1, "tiles": [{"x": 1.0, "y": 2.0, "name": "res/textures/wood.png"}]}})");
    }
    void TearDown() override {
        // The factory goes first, so its entities and tiles are back in the block before the byte
        // check.
        factory.reset();
        EXPECT_EQ(block.usedBytes(), 0u);
    }
    // A factory over BP/ with a level of one Platform instance loaded, its lines swallowed.
    void loadOnePlatform() {
        const std::string path = dir.write("level.json", R"({"NumberOfBlueprints": 1,
            "Blueprints": [{"Prefab": "Platform"}], "entities": [{"Prefab": "Platform", "ID": 1, "Active": true}]})");
        // startLevel builds the factory over BP/ and loads a level that lists Platform as a
        // blueprint and places one instance of it.
        tork::test::startLevel(factory, dir.path + "/BP/", path);
    }

    tork::test::TempDir dir;
    // Memory used in these tests is counted in this block of 1 << 20 bytes.
    tork::test::InstalledBlock block{1u << 20};
    std::unique_ptr<tork::factory::EntityFactory> factory;
};

// The level's tiles are drawn, the blueprint's are not, and no slot outlives its tile.
TEST_F(TilesFactoryTest, TilesOfLevelEntitiesAreDrawnAndLeaveNoSlotBehind) {
    // A Graphics lives for the whole test; findSlot gives a non-negative value for a drawn tile's
    // id and a negative one otherwise.
    tork::Graphics graphics;
    loadOnePlatform();

    ASSERT_EQ(factory->getActiveEntities().size(), 1u);
    const Tiles* copyTiles = factory->getActiveEntities()[0]->getComponent<Tiles>();
    const Tiles* blueprintTiles = factory->getBlueprint("Platform")->getComponent<Tiles>();
    ASSERT_TRUE(copyTiles && blueprintTiles);
    ASSERT_EQ(copyTiles->tileEntities.size(), 1u);
    EXPECT_GE(graphics.findSlot(copyTiles->tileEntities[0]->id), 0);
    // The blueprint's tile holds no slot, while the instance's does.
    EXPECT_LT(graphics.findSlot(blueprintTiles->tileEntities[0]->id), 0);

    // The id is kept first, since the tile entity is gone after the unload.
    const std::uint32_t tileId = copyTiles->tileEntities[0]->id;
    factory->unloadLevel();
    EXPECT_LT(graphics.findSlot(tileId), 0);
    // The factory is reset here, before graphics leaves scope at the end of the test.
    factory.reset();
}

// An owner that leaves the level takes its tiles out of drawing at once, not at the next
// unload; one that comes back from its pool shows them again.
TEST_F(TilesFactoryTest, TilesLeaveTheDrawingWithTheirOwner) {
    tork::Graphics graphics;
    loadOnePlatform();
    // A pool of one Platform instance, so each activation hands back the same entity.
    factory->createGameObjectPool("Platform", 1);
    auto tileId = [](const Entity* owner) { return owner->getComponent<Tiles>()->tileEntities.at(0)->id; };

    Entity* levelOwner = factory->getActiveEntities().at(0);
    const std::uint32_t levelTile = tileId(levelOwner);
    ASSERT_GE(graphics.findSlot(levelTile), 0);
    // Destroying the owner drops its tile's slot at once.
    factory->destroy(levelOwner);
    EXPECT_LT(graphics.findSlot(levelTile), 0);

    Entity* pooled = factory->activateGameObjectFromPool("Platform");
    ASSERT_NE(pooled, nullptr);
    const std::uint32_t pooledTile = tileId(pooled);
    EXPECT_GE(graphics.findSlot(pooledTile), 0);
    factory->deactivateGameObjectFromPool("Platform", pooled);
    // Deactivation drops the slot; the next activation returns the same entity and gives its tile
    // a slot again.
    EXPECT_LT(graphics.findSlot(pooledTile), 0);
    ASSERT_EQ(factory->activateGameObjectFromPool("Platform"), pooled);
    EXPECT_GE(graphics.findSlot(pooledTile), 0);

    factory->unloadLevel();
    EXPECT_LT(graphics.findSlot(pooledTile), 0);
    factory.reset();
}

TEST_F(TilesFactoryTest, ALevelEntryWithTilesLoadsAndSavesBackTheSame) {
    const Json::Value tilesObject = parseJson(R"({"size": 3, "tiles": [
        {"x": 0.0, "y": 0.0, "name": "res/textures/grass.png"},
        {"x": 1.0, "y": 0.0, "name": "res/textures/grass.png"},
        {"x": 4.5, "y": -2.0, "name": "res/textures/rock.png"}]})");
    // The first entry has no prefab and a Transform at (128, −256) and gets its tiles added below;
    // the second is a Platform instance.
    Json::Value level = parseJson(R"({"NumberOfBlueprints": 1, "Blueprints": [{"Prefab": "Platform"}],
        "entities": [{"Prefab": "", "ID": 1, "Name": "Floor", "Active": true,
                      "TransformComponent": {"x": 128, "y": -256}},
                     {"Prefab": "Platform", "ID": 2, "Active": true}]})");
    level["entities"][0]["TilesComponent"] = tilesObject;
    const std::string path = dir.write("level.json", tork::json::toText(level));

    // Built by hand so both output streams of init and loadLevel can be captured and stderr
    // searched for tile errors.
    factory = std::make_unique<tork::factory::EntityFactory>(dir.path + "/BP/");
    factory->setLevelPath(path);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    factory->init();
    factory->loadLevel(path);
    const std::string errors = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(errors.find("TilesComponent"), std::string::npos) << errors;

    const std::vector<Entity*>& entities = factory->getActiveEntities();
    ASSERT_EQ(entities.size(), 2u);
    const Tiles* floor = entities[0]->getComponent<Tiles>();
    ASSERT_NE(floor, nullptr);
    ASSERT_EQ(floor->tileEntities.size(), 3u);
    // Entry (4.5, −2) from owner (128, −256): x = 128 + 4.5·128 = 704 and y = −256 − (−2)·128 = 0.
    EXPECT_EQ(floor->tileEntities[2]->getComponent<Transform>()->getPosition(), Vec3(704.0f, 0.0f, 1.0f));

    // The copy of the blueprint draws tile entities of its own; the blueprint draws none.
    const Tiles* blueprintTiles = factory->getBlueprint("Platform")->getComponent<Tiles>();
    const Tiles* copyTiles = entities[1]->getComponent<Tiles>();
    ASSERT_TRUE(blueprintTiles && copyTiles);
    EXPECT_FALSE(blueprintTiles->drawsTiles());
    EXPECT_TRUE(copyTiles->drawsTiles());
    ASSERT_EQ(copyTiles->tileEntities.size(), 1u);
    EXPECT_NE(copyTiles->tileEntities[0], blueprintTiles->tileEntities[0]);
    // Every tile is numbered by the factory, so drawing can tell them apart.
    EXPECT_NE(floor->tileEntities[0]->id, Entity::NO_ID);
    EXPECT_NE(floor->tileEntities[0]->id, floor->tileEntities[1]->id);
    EXPECT_NE(copyTiles->tileEntities[0]->id, Entity::NO_ID);

    const std::string first = dir.file("first.json");
    const std::string second = dir.file("second.json");
    testing::internal::CaptureStdout();
    // The save must write each entity's TilesComponent as it came in, the Platform instance's
    // included.
    const bool savedFirst = factory->saveLevel(factory->getActiveEntities(), first);
    const Json::Value saved = tork::loadJsonFile(first);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(savedFirst);
    ASSERT_EQ(saved["entities"].size(), 2u);
    EXPECT_EQ(saved["entities"][0]["TilesComponent"], tilesObject);
    EXPECT_EQ(saved["entities"][1]["TilesComponent"],
              parseJson(R"({"size": 1, "tiles": [{"x": 1.0, "y": 2.0, "name": "res/textures/wood.png"}]})"));

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Unloading, loading the saved file and saving again checks that a second round trip gives the
    // same tiles with no tile errors.
    factory->unloadLevel();
    factory->loadLevel(first);
    const bool savedAgain = factory->saveLevel(factory->getActiveEntities(), second);
    const Json::Value again = tork::loadJsonFile(second);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("TilesComponent"), std::string::npos);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(savedAgain);
    ASSERT_EQ(again["entities"].size(), 2u);
    for (Json::ArrayIndex i = 0; i < 2; ++i)
        EXPECT_EQ(again["entities"][i]["TilesComponent"], saved["entities"][i]["TilesComponent"]);
}

} // namespace

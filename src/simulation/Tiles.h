// The tiles component: a list of square tiles on a 128-unit grid, each shown by a small entity
// of its own (a Transform and a Renderer) that the component builds, owns and frees.
#pragma once

#include <string>
#include <vector>

#include "core/Vector3D.h"
#include "entity/Component.h"
#include "entity/ReadContext.h"

namespace tork {

class Entity;

// One tile: its place on the grid (rows counted downwards) and its texture.
struct TileInfo {
    float x = 0.0f;
    float y = 0.0f;
    unsigned textureId = 0;
    std::string name; // texture file
};

class Tiles : public Component {
public:
    // Units per tile, and the width and height of each tile's quad.
    static constexpr float TILE_SIZE = 128.0f;

    // Copies the list and builds one tile entity per entry at (x * 128, -y * 128): the grid
    // starts at the world origin, wherever the owner stands. Texture ids are kept as given.
    explicit Tiles(Entity* owner, const std::vector<TileInfo>& tiles = {});
    // A copy sharing the tile entities would free them twice: clone builds its own.
    Tiles(const Tiles&) = delete;
    Tiles& operator=(const Tiles&) = delete;
    // Frees every tile entity this component built.
    ~Tiles() override;

    // A new Tiles with the same owner and tile list and tile entities of its own, placed where
    // this component's are: no tile entity ever has two owners.
    Component* clone() const override;
    void drawInspector() override; // src/editor/TilesPanel.cpp
    // Writes "TilesComponent": "size", then one {"x", "y", "name"} per tile, in list order.
    void serialize(Json::Value& entityObject) const override;

    // Appends the tiles of a "TilesComponent" object, each tile entity offset by the owner's
    // Transform position. "size" decides how many entries are read, but never more than
    // "tiles" holds; a negative or unreadable "size" reads every entry. A tile with an empty
    // "name" is kept in the list but gets no tile entity (one line for all of them). where
    // names the file.
    void deserialize(const Json::Value& object, const std::string& where = "TilesComponent");

    // The factory's readers of "TilesComponent": an empty Tiles, then deserialize. Not read
    // in prefab mode: a copy keeps its blueprint's tiles.
    static void readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    static Component* readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx);

    // Frees every tile entity and builds one per entry of tiles again, offset by the owner's
    // Transform position; the stored texture ids are kept.
    void rebuild();
    // Moves every tile entity (and its children) by offset.
    void move(const Vec3& offset);

    // Whether the tile entities are to be drawn: not for a blueprint's Tiles, which only
    // serves as the source of its copies' own tiles.
    bool drawsTiles() const;
    // Hands the tile entities to the graphics system; the factory calls it when the owner joins
    // the level (a copy's tiles are built while it still names its blueprint).
    void showTiles();
    // Takes the tile entities out of drawing while keeping them, for an owner that leaves the
    // level (destroyed, or back to its pool); showTiles brings them back.
    void hideTiles();

    std::vector<Entity*> tileEntities; // owning; one per entry of tiles, null where none was built
    std::vector<TileInfo> tiles;

private:
    // Every tile entity is made here: active, not transient, unnamed, with a Transform at
    // (x, y) and a Renderer for the texture file. Null, after one line, when there is no room;
    // null and silent for a tile without a texture name, which is not drawn.
    Entity* buildTileEntity(float x, float y, const std::string& name) const;
    // Frees every tile entity once and empties the list.
    void releaseTileEntities();
};

} // namespace tork

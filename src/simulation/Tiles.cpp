/*
 * Keeps a list of tile records and, beside it, one owned entity per record carrying a Transform
 * and a Renderer. The two vectors stay index-aligned, with a null entity where the name is empty
 * or building failed. Reading fills both from a "TilesComponent" object, while serialize writes
 * only the records. rebuild and clone make fresh entities from the records, so no entity is
 * shared. showTiles and hideTiles hand entities to the graphics system and take them back by id,
 * and releaseTileEntities hides them before freeing them.
 */
#include "simulation/Tiles.h"

#include <iostream>
#include <string>

#include <json/json.h>

#include "core/MemoryManager.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/JsonFile.h"
#include "entity/Transform.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "graphics/TextureStore.h"

namespace tork {

namespace {

const char* const MEMBER = "TilesComponent";

// Shared by both readers: an empty Tiles, then deserialize appends the file's tiles. Returns null
// only when the component itself cannot be allocated, so the caller adds nothing.
Tiles* build(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    const std::string where = ctx.whereFor(MEMBER);
    Tiles* tiles = allocateComponent<Tiles>(&entity);
    if (!tiles) {
        std::cerr << where << ": no room for the component; not read" << std::endl;
        return nullptr;
    }
    tiles->deserialize(object, where);
    return tiles;
}

} // namespace

// Unlike deserialize and rebuild, this ignores the owner's Transform: tile (2, 3) goes to (256,
// -384).
Tiles::Tiles(Entity* owner, const std::vector<TileInfo>& list) : Component(owner), tiles(list) {
    tileEntities.reserve(tiles.size());
    for (const TileInfo& tile : tiles)
        tileEntities.push_back(buildTileEntity(tile.x * TILE_SIZE, -tile.y * TILE_SIZE, tile.name));
}

Tiles::~Tiles() {
    releaseTileEntities();
}

Component* Tiles::clone() const {
    // Made for the same owner. The list and entities are filled in afterwards because the copy
    // constructor is deleted.
    Tiles* copy = memory::create<Tiles>(owner);
    if (!copy) return nullptr;
    copy->tiles = tiles;
    copy->tileEntities.reserve(tiles.size());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        // Where the source's tile stands, so the copy looks the same even after a move.
        float x = tiles[i].x * TILE_SIZE;
        float y = -tiles[i].y * TILE_SIZE;
        // A tile with no entity of its own falls back to its grid place, without any owner offset.
        const Entity* source = i < tileEntities.size() ? tileEntities[i] : nullptr;
        if (const Transform* transform = source ? source->getComponent<Transform>() : nullptr) {
            x = transform->position.x;
            y = transform->position.y;
        }
        copy->tileEntities.push_back(copy->buildTileEntity(x, y, tiles[i].name));
    }
    return copy;
}

void Tiles::serialize(Json::Value& entityObject) const {
    if (!json::canHoldMember(entityObject, MEMBER)) return;
    Json::Value object(Json::objectValue);
    // size is taken from the list itself, so a reload reads every entry back.
    object["size"] = static_cast<int>(tiles.size());
    for (const TileInfo& tile : tiles) {
        Json::Value entry(Json::objectValue);
        entry["x"] = static_cast<double>(tile.x);
        entry["y"] = static_cast<double>(tile.y);
        entry["name"] = tile.name;
        // append turns the null member into an array. With no tiles, "tiles" is never created and
        // the object holds only size 0, which reads back as an empty list.
        object["tiles"].append(entry);
    }
    entityObject[MEMBER] = object;
}

void Tiles::deserialize(const Json::Value& object, const std::string& where) {
    if (!object.isObject()) {
        if (!object.isNull()) std::cerr << where << ": not an object; no tiles read" << std::endl;
        return;
    }
    const Json::Value& list = object["tiles"];
    // A missing "tiles" reads as null and passes quietly. Any other non-array is reported here and
    // read as empty.
    const bool listUsable = list.isArray() || list.isNull();
    if (!listUsable) std::cerr << where << ": member 'tiles' is not an array; no tiles read" << std::endl;
    const unsigned available = list.isArray() ? list.size() : 0;

    // "size" says how many entries to read, but the array is the truth: never read past it.
    unsigned count = 0;
    int size = 0;
    // Without "size", nothing is read, even when "tiles" holds entries. For example, size 5 with 3
    // entries reads 3 and reports 2 unread, while size 2 with 3 entries silently reads the first
    // 2.
    if (!object.isMember("size")) {
        count = 0;
    } else if (!json::readInt(object, "size", size, where)) {
        count = available; // readInt has reported it
    } else if (size < 0) {
        std::cerr << where << ": member 'size' is negative (" << size << "); the " << available
                  << " entries of 'tiles' are read" << std::endl;
        count = available;
    } else if (static_cast<unsigned>(size) > available) {
        // A "tiles" that is not an array was already reported, so that report is not repeated
        // here.
        if (listUsable)
            std::cerr << where << ": member 'size' is " << size << " but 'tiles' holds " << available
                      << " entries; the other " << static_cast<unsigned>(size) - available << " are not read"
                      << std::endl;
        count = available;
    } else {
        count = static_cast<unsigned>(size);
    }

    Vec3 origin(0.0f, 0.0f, 0.0f);
    // With no owner or no Transform, the origin stays at zero, as in the constructor.
    if (const Transform* transform = owner ? owner->getComponent<Transform>() : nullptr)
        origin = transform->getPosition();

    unsigned nameless = 0;
    for (unsigned i = 0; i < count; ++i) {
        const Json::Value& entry = list[i];
        const std::string at = where + ": tiles[" + std::to_string(i) + "]";
        if (!entry.isObject()) {
            std::cerr << at << ": not an object; skipped" << std::endl;
            continue;
        }
        TileInfo tile;
        json::readFloat(entry, "x", tile.x, at);
        json::readFloat(entry, "y", tile.y, at);
        json::readString(entry, "name", tile.name, at);
        if (tile.name.empty()) ++nameless;
        tile.textureId = getTextureId(tile.name);
        // Rows count downwards, so y is subtracted: with the owner at (100, 50), tile (1, 2) lands
        // at (228, -206). Each record is pushed right after its entity, keeping both vectors the
        // same length.
        tileEntities.push_back(
            buildTileEntity(tile.x * TILE_SIZE + origin.x, origin.y - tile.y * TILE_SIZE, tile.name));
        tiles.push_back(tile);
    }
    // Kept in the list, so that a load and a save give the file back as it was.
    if (nameless > 0)
        std::cerr << where << ": " << nameless << (nameless == 1 ? " tile has" : " tiles have")
                  << " an empty 'name' and no texture; kept but not drawn" << std::endl;
}

void Tiles::readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    if (Tiles* tiles = build(entity, object, ctx)) entity.addComponent(tiles);
}

Component* Tiles::readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    return build(entity, object, ctx);
}

void Tiles::rebuild() {
    // Old entities are hidden and freed first, so graphics keeps no slot for a freed tile. The new
    // ones are shown only when drawsTiles allows.
    releaseTileEntities();
    Vec3 origin(0.0f, 0.0f, 0.0f);
    if (const Transform* transform = owner ? owner->getComponent<Transform>() : nullptr)
        origin = transform->getPosition();
    tileEntities.reserve(tiles.size());
    for (const TileInfo& tile : tiles)
        tileEntities.push_back(
            buildTileEntity(tile.x * TILE_SIZE + origin.x, origin.y - tile.y * TILE_SIZE, tile.name));
    showTiles();
}

void Tiles::move(const Vec3& offset) {
    const Vec3 by = offset; // offset may be a tile's own position
    // Only x and y change; each tile keeps its z.
    for (Entity* tile : tileEntities)
        if (Transform* transform = tile ? tile->getComponent<Transform>() : nullptr)
            transform->setPositionRecursive(transform->position + Vec3(by.x, by.y, 0.0f));
}

bool Tiles::drawsTiles() const {
    // Without an owner, tiles are never drawn.
    return owner != nullptr && !owner->isBlueprint;
}

Entity* Tiles::buildTileEntity(float x, float y, const std::string& name) const {
    // Without a texture the quad would be drawn black; reading reports such tiles.
    if (name.empty()) return nullptr;
    Entity* tile = memory::create<Entity>(true, false);
    Transform* transform = tile ? allocateComponent<Transform>(tile, x, y) : nullptr;
    Renderer* renderer = tile ? allocateComponent<Renderer>(tile, name, TILE_SIZE, TILE_SIZE) : nullptr;
    // If any part fails, all three are destroyed and the tile gets no entity.
    if (!tile || !transform || !renderer) {
        memory::destroy(renderer);
        memory::destroy(transform);
        memory::destroy(tile);
        std::cerr << MEMBER << ": no room for the entity of tile \"" << name << "\"; it is not shown"
                  << std::endl;
        return nullptr;
    }
    tile->addComponent(transform);
    tile->addComponent(renderer);
    // Drawing finds its slots by entity number, so every tile needs one of its own.
    if (factory::EntityFactory* entityFactory = factory::EntityFactory::get())
        tile->id = entityFactory->takeId();
    return tile;
}

void Tiles::showTiles() {
    // A blueprint's tiles stay out of drawing, and without a graphics system nothing is
    // registered.
    if (!drawsTiles()) return;
    Graphics* graphics = Graphics::get();
    if (!graphics) return;
    for (Entity* tile : tileEntities)
        if (tile) graphics->addEntity(tile);
}

void Tiles::hideTiles() {
    // Not gated by drawsTiles: it removes the id of every built tile, a blueprint's included.
    Graphics* graphics = Graphics::get();
    if (!graphics) return;
    for (Entity* tile : tileEntities)
        if (tile) graphics->removeEntity(tile->id);
}

void Tiles::releaseTileEntities() {
    // A slot left behind would point the graphics system at a freed tile.
    hideTiles();
    // Freed only after hiding, and the list is cleared so a second call frees nothing twice.
    for (Entity* tile : tileEntities)
        memory::destroy(tile);
    tileEntities.clear();
}

} // namespace tork

/*
 * Implements the Renderer component: one quad with a texture, a shader program, a layer and a
 * tint, plus a table that maps texture states to files and texture ids. The file readers build it
 * in three ways: readFull for a full level entity, readBlueprint for a prefab's blueprint
 * (returned to the caller, not added), and readPrefab or deserialize for an instance, which apply
 * overrides to the entity's existing Renderer. serialize writes the full form, or only the
 * differences from the blueprint it finds by the owner's prefab name. The helpers in the unnamed
 * namespace convert between JSON and the state name tables chosen by type, the layer, the water
 * values and the tint, and report each bad value on the error stream before going on.
 */
#include "graphics/Renderer.h"

#include <climits>
#include <cstring>
#include <iostream>
#include <iterator>
#include <unordered_set>

#include <json/json.h>

#include "core/MemoryManager.h"
#include "core/NameTables.h"
#include "core/Quoted.h"
#include "entity/BlueprintLookup.h"
#include "entity/Entity.h"
#include "entity/JsonFile.h"
#include "entity/Transform.h"
#include "graphics/ShaderRegistry.h"
#include "graphics/TextureStore.h"

namespace tork {

namespace {

// Key of this component in an entity object, and the prefix of messages about it.
const char* const MEMBER = "RendererComponent";

// Name of a UIElementType for messages; a value the table lacks prints as "unknown", so a stray
// type still gives a readable line.
const char* typeLabel(int type) {
    auto it = uiElementTypeToName().find(static_cast<UIElementType>(type));
    return it == uiElementTypeToName().end() ? "unknown" : it->second.c_str();
}

// The state value of name in the table that type selects; false when the type has no table or
// the table no such name.
bool stateFromName(int type, const std::string& name, int& out) {
    // ENTITY, BUTTON and TIMER each look in a name table of their own, so a state name only has a
    // meaning together with the Renderer's type: the same name may resolve under one type and fail
    // under another.
    switch (type) {
    case ENTITY: {
        auto it = animStateFromName().find(name);
        if (it == animStateFromName().end()) return false;
        out = it->second;
        return true;
    }
    case BUTTON: {
        auto it = buttonStateFromName().find(name);
        if (it == buttonStateFromName().end()) return false;
        out = it->second;
        return true;
    }
    case TIMER: {
        auto it = starBarStateFromName().find(name);
        if (it == starBarStateFromName().end()) return false;
        out = it->second;
        return true;
    }
    default:
        return false;
    }
}

// The reverse of stateFromName, for serialize. It returns false and leaves out unchanged when the
// type or the state has no name, and serialize then drops that entry.
bool stateToName(int type, int state, std::string& out) {
    const std::string* found = nullptr;
    switch (type) {
    case ENTITY: {
        auto it = animStateToName().find(static_cast<animation::AnimState>(state));
        if (it != animStateToName().end()) found = &it->second;
        break;
    }
    case BUTTON: {
        auto it = buttonStateToName().find(static_cast<ButtonState>(state));
        if (it != buttonStateToName().end()) found = &it->second;
        break;
    }
    case TIMER: {
        auto it = starBarStateToName().find(static_cast<StarBarState>(state));
        if (it != starBarStateToName().end()) found = &it->second;
        break;
    }
    default:
        break;
    }
    if (!found) return false;
    out = *found;
    return true;
}

// "depth": files written by an unsigned writer may hold a negative layer as its 32-bit
// unsigned image, so such a value is taken back to the int it came from.
void readLayer(const Json::Value& object, int& out, const std::string& where) {
    if (!object.isObject() || !object.isMember("depth")) return;
    const Json::Value& v = object["depth"];
    // Example: layer -1 written as unsigned appears as 4294967295. That fits a UInt but not an
    // Int, so it is cast back and gives -1 on two's-complement targets. Any value that fits an Int
    // goes through json::readInt as usual.
    if (v.isUInt() && !v.isInt()) {
        out = static_cast<int>(v.asUInt());
        return;
    }
    json::readInt(object, "depth", out, where);
}

Json::Value layerValue(int layer) {
    // The counterpart of readLayer: negative layers are stored signed and others unsigned, so
    // readLayer's unsigned branch is taken only by values above INT_MAX.
    return layer < 0 ? Json::Value(layer) : Json::Value(static_cast<Json::UInt>(layer));
}

bool readType(const Json::Value& object, int& out, const std::string& where) {
    std::string name;
    // A missing or non-string "type" returns false with out unchanged. Both callers start from
    // ENTITY, so either failure keeps ENTITY.
    if (!json::readString(object, "type", name, where)) return false;
    auto it = uiElementTypeFromName().find(name);
    if (it == uiElementTypeFromName().end()) {
        std::cerr << where << ": unknown type \"" << name << "\"; using ENTITY" << std::endl;
        return false;
    }
    out = it->second;
    return true;
}

// The shader of a file, or the default after one line when the registry does not know it.
std::string checkedShader(const std::string& name, const std::string& where) {
    // Both file readers that take a "shader" key pass it through here before they construct the
    // Renderer.
    if (ShaderRegistry::getInstance().hasShader(name)) return name;
    std::cerr << where << ": unknown shader \"" << name << "\"; using " << ShaderRegistry::DEFAULT_SHADER
              << std::endl;
    return ShaderRegistry::DEFAULT_SHADER;
}

// Which water value each "shaderinfo" label carries.
enum class WaterLabels {
    // The writer files the noise value under "Height" and the height value under "Noise"; a
    // full entity is read the same way round, so a saved level keeps its water exactly.
    AsWritten,
    // A prefab entry's overrides take "Height" and "Noise" by their names. The writer never
    // puts "shaderinfo" in a prefab entry, so no saved file is read differently.
    ByName,
};

// "shaderinfo" as the writer makes it (an array of one object) or a plain object. Absent values
// keep the Renderer's.
void readWater(Renderer& r, const Json::Value& info, WaterLabels labels, const std::string& where) {
    const Json::Value* object = &info;
    // The writer's form is an array of one element; only the first element is read, and any
    // further ones are ignored.
    if (info.isArray()) {
        if (info.empty()) {
            std::cerr << where << ": \"shaderinfo\" is an empty array; water values unchanged" << std::endl;
            return;
        }
        object = &info[0];
    }
    if (!object->isObject()) {
        std::cerr << where << ": \"shaderinfo\" holds no object; water values unchanged" << std::endl;
        return;
    }
    const std::string at = where + ": shaderinfo";
    // The locals start from the quad's current values, so a missing key leaves that parameter as
    // it was; all five are then set together.
    QuadMesh& q = *r.getQuad();
    float amplitude = q.waterAmplitude, frequency = q.waterFrequency, height = q.waterHeight,
          noise = q.waterNoise, speed = q.waterSpeed;
    json::readFloat(*object, "Amplitude", amplitude, at);
    json::readFloat(*object, "Frequency", frequency, at);
    // Example: under AsWritten, a file holding "Height": 0.2 and "Noise": 3 sets height 3 and
    // noise 0.2, which undoes serialize's swap. ByName would set height 0.2.
    const bool crossed = labels == WaterLabels::AsWritten;
    json::readFloat(*object, crossed ? "Noise" : "Height", height, at);
    json::readFloat(*object, crossed ? "Height" : "Noise", noise, at);
    json::readFloat(*object, "Speed", speed, at);
    r.setWaterParameters(amplitude, frequency, height, noise, speed);
}

// Adds the texture state of every element of "textureStates"; a name the Renderer's type
// does not know is reported and skipped. Renderers of type ENTITY skip elements without a
// "state" silently.
void readTextureStates(Renderer& r, const Json::Value& list, const std::string& where) {
    if (list.isNull()) return;
    if (!list.isArray()) {
        std::cerr << where << ": \"textureStates\" is not an array; no texture states read" << std::endl;
        return;
    }
    const std::string at = where + ": textureStates";
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& element = list[i];
        if (!element.isObject()) {
            std::cerr << at << ": element " << i << " is not an object; skipped" << std::endl;
            continue;
        }
        if (!element.isMember("state")) {
            if (r.type != ENTITY)
                std::cerr << at << ": element " << i << " has no \"state\"; skipped" << std::endl;
            continue;
        }
        std::string name, file;
        // When readString returns false the element is skipped, so no state is added for it.
        if (!json::readString(element, "state", name, at)) continue;
        int state = 0;
        if (!stateFromName(r.type, name, state)) {
            std::cerr << at << ": unknown state \"" << name << "\" for type " << typeLabel(r.type)
                      << "; skipped" << std::endl;
            continue;
        }
        json::readString(element, "filename", file, at);
        // addTextureState replaces the file of a state that is already in the table, so a state
        // listed twice ends up with its last file.
        r.addTextureState(file, state);
    }
}

// The quad's colour and transparency, each under a key of its own that is written only when it
// is not 1 (white, opaque), so that files from before they were kept read and write as they did.
// A colour channel may go up to 30, as the panel lets it: above 1 it brightens the texture.
struct Tint {
    const char* key;
    // Pointer to the QuadMesh member that this key fills, so the reader and the writer walk one
    // shared table.
    float QuadMesh::*field;
    float max;
};
// The order matters: readTint passes entries 0 to 2 to setRGB and entry 3 to setTransparency.
constexpr Tint TINTS[] = {
    {"r", &QuadMesh::r, 30.0f},
    {"g", &QuadMesh::g, 30.0f},
    {"b", &QuadMesh::b, 30.0f},
    {"alpha", &QuadMesh::alpha, 1.0f},
};

// Takes the tint keys the object has; the others keep the Renderer's values. A value that is
// no number keeps the Renderer's, one out of range is brought to the nearest end, each with
// one line.
void readTint(Renderer& r, const Json::Value& object, const std::string& where) {
    if (!object.isObject()) return;
    QuadMesh& quad = *r.getQuad();
    // Each slot starts from the quad's own value, so absent or non-numeric keys pass the current
    // tint back through the setters unchanged.
    float values[std::size(TINTS)];
    for (std::size_t i = 0; i < std::size(TINTS); ++i) {
        const Tint& tint = TINTS[i];
        values[i] = quad.*tint.field;
        // find with a begin and an end pointer looks up the key without building a std::string; it
        // gives null when the key is absent.
        const Json::Value* member = object.find(tint.key, tint.key + std::strlen(tint.key));
        if (!member) continue;
        if (!member->isNumeric()) {
            std::cerr << where << ": " << quoted(tint.key) << " is not a number; using " << values[i]
                      << std::endl;
            continue;
        }
        const double value = member->asDouble();
        if (value >= 0.0 && value <= tint.max) {
            values[i] = static_cast<float>(value);
            continue;
        }
        // Example: "r": 40 becomes 30 and "alpha": -0.5 becomes 0, each with a line naming the
        // value used.
        values[i] = value < 0.0 ? 0.0f : tint.max;
        std::cerr << where << ": " << quoted(tint.key) << " is " << value << ", outside 0 to " << tint.max
                  << "; using " << values[i] << std::endl;
    }
    // Going through the setters, not the fields, also copies the tint into every vertex.
    r.setRGB(values[0], values[1], values[2]);
    r.setTransparency(values[3]);
}

// Writes each tint value that differs from the reference (1, or a blueprint's quad); a NaN
// differs from everything.
void writeTint(const QuadMesh& quad, const QuadMesh* reference, Json::Value& object) {
    for (const Tint& tint : TINTS) {
        const float value = quad.*tint.field;
        // With no reference the base is 1. Example: a quad with g 0.5 and the other channels at 1
        // writes only "g": 0.5.
        const float base = reference ? reference->*tint.field : 1.0f;
        // The test is written as a negated equality so that a NaN, which equals nothing, is always
        // written.
        if (!(value == base)) object[tint.key] = static_cast<double>(value);
    }
}

} // namespace

std::string resRelativePath(const std::string& path) {
    // Only a "res" that is a whole path component counts: the match must start the path or follow
    // a slash or backslash, and must end the path or precede one. Example: C:\game\myres\res\a.png
    // skips the "res" inside myres and returns res\a.png, while /data/resources/a.png has no such
    // folder and comes back whole.
    for (std::size_t at = path.find("res"); at != std::string::npos; at = path.find("res", at + 1)) {
        const bool startsFolder = at == 0 || path[at - 1] == '/' || path[at - 1] == '\\';
        const bool endsFolder = at + 3 == path.size() || path[at + 3] == '/' || path[at + 3] == '\\';
        if (startsFolder && endsFolder) return path.substr(at);
    }
    return path;
}

Renderer::Renderer(Entity* owner, const std::string& textureFile, float width, float height,
                   const std::string& shaderName, int layer, int type)
    : Component(owner), textureStates{{0, textureFile}},
      quad(getTextureId(textureFile), ShaderRegistry::getInstance().getShaderId(shaderName), width, height),
      type(type) {
    // Entry 0 of the table and stateTextures[0] both hold the given texture, so state 0 starts as
    // the main texture and the quad shows it.
    stateTextures[0] = quad.textureId;
    quad.layer = layer;
}

Renderer::Renderer(Entity* owner, const std::string& textureFile, float width, float height)
    : Renderer(owner, textureFile, width, height, ShaderRegistry::DEFAULT_SHADER, 1, ENTITY) {}

Renderer::Renderer(Entity* owner, const char* textureFile, float width, float height, const char* shaderName,
                   int layer, int type)
    : Renderer(owner, std::string(textureFile ? textureFile : ""), width, height,
               std::string(shaderName ? shaderName : ""), layer, type) {}

Component* Renderer::clone() const {
    // The defaulted copy constructor copies the state tables and the quad, including its current
    // texture id.
    return memory::create<Renderer>(*this);
}

void Renderer::addTextureState(const std::string& file, int state) {
    // stateTextures is updated first, for any state. Only the first entry with this state is
    // re-pointed, and the quad keeps what it shows until setTextureState is called.
    stateTextures[state] = getTextureId(file);
    for (TextureState& entry : textureStates) {
        if (entry.state == state) {
            entry.file = file;
            return;
        }
    }
    textureStates.push_back({state, file});
}

int Renderer::setTextureState(int state) {
    // operator[] on a state that was never added inserts it with id 0, and the quad is given
    // texture 0.
    quad.textureId = stateTextures[state];
    textureState = state;
    return state;
}

const char* Renderer::getTextureFile(int state) const {
    for (const TextureState& entry : textureStates)
        if (entry.state == state) return entry.file.c_str();
    return nullptr;
}

std::vector<const char*> Renderer::getTextureFileNames() const {
    std::vector<const char*> names;
    // The pointers point into the entries' strings and follow the table's order, so entry 0, the
    // main texture, comes first.
    names.reserve(textureStates.size());
    for (const TextureState& entry : textureStates)
        names.push_back(entry.file.c_str());
    return names;
}

std::string Renderer::getTextureFileAt(int index) const {
    // Example: with two entries, index 2 or -1 prints a line and returns an empty string.
    if (index < 0 || static_cast<std::size_t>(index) >= textureStates.size()) {
        std::cerr << "Renderer: no texture state at index " << index << " (" << textureStates.size()
                  << " entries)" << std::endl;
        return std::string();
    }
    return textureStates[static_cast<std::size_t>(index)].file;
}

void Renderer::setRGB(float red, float green, float blue) {
    quad.r = red;
    quad.g = green;
    quad.b = blue;
    // The quad's fields are what writeTint and serialize compare, and each vertex holds its own
    // copy of the colour, so both are set.
    for (QuadVertex& v : quad.vertices) {
        v.r = red;
        v.g = green;
        v.b = blue;
    }
}

void Renderer::setTransparency(float value) {
    quad.alpha = value;
    for (QuadVertex& v : quad.vertices)
        v.alpha = value;
}

void Renderer::setActive(bool value) {
    // Children are plain public pointers, so a hand-built hierarchy may reach an entity twice
    // or hold a cycle: each entity is visited once.
    std::unordered_set<const Entity*> visited;
    // An explicit stack replaces recursion. Children are pushed in reverse so the first child is
    // popped first. Example: A with children B and C sets A, then B and all of B's subtree, then
    // C.
    std::vector<Renderer*> pending{this};
    while (!pending.empty()) {
        Renderer* r = pending.back();
        pending.pop_back();
        const Entity* e = r->owner;
        // A Renderer with no owner is still set but has no children to follow. One whose entity
        // was already seen is skipped, which ends cycles.
        if (e && !visited.insert(e).second) continue;
        r->active = value;
        if (!e) continue;
        for (auto it = e->children.rbegin(); it != e->children.rend(); ++it)
            if (*it)
                if (Renderer* child = (*it)->getComponent<Renderer>()) pending.push_back(child);
    }
}

void Renderer::setWaterParameters(float amplitude, float frequency, float height, float noise, float speed) {
    quad.waterAmplitude = amplitude;
    quad.waterFrequency = frequency;
    quad.waterHeight = height;
    quad.waterNoise = noise;
    quad.waterSpeed = speed;
}

void Renderer::setFrameUVs(const FrameUV& frame) {
    // frame.uv holds the four corners as u, v pairs in vertex order; corner 2, for example, takes
    // uv[4] and uv[5].
    for (int i = 0; i < 4; ++i) {
        quad.vertices[i].u = frame.uv[2 * i];
        quad.vertices[i].v = frame.uv[2 * i + 1];
    }
}

void Renderer::updateQuad(const Vec3& position, float rotation, float scaleX, float scaleY) {
    quad.updateVertices(position, rotation, scaleX, scaleY);
}

void Renderer::updateQuad(const Transform& transform) {
    const Vec3 scale = transform.getScale();
    // Only the x and y of the scale reach the quad; z is dropped.
    quad.updateVertices(transform.getPosition(), transform.getRotation(), scale.x, scale.y);
}

void Renderer::serialize(Json::Value& entityObject) const {
    // Nothing is written when the entity object cannot take the member.
    if (!json::canHoldMember(entityObject, MEMBER)) return;
    const std::string entityName = owner ? owner->name : std::string();
    const Renderer* blueprint = nullptr;
    // The diff form needs a prefab name, a blueprint under that name and a Renderer on the
    // blueprint; if any is missing, the full form is written.
    if (owner && !owner->prefabName.empty())
        if (const Entity* source = findBlueprint(owner->prefabName))
            blueprint = source->getComponent<Renderer>();
    const bool full = blueprint == nullptr;

    const ShaderRegistry& shaders = ShaderRegistry::getInstance();
    const std::string shaderName = shaders.getShaderName(quad.shaderId);
    const std::string mainFile = textureStates.empty() ? std::string() : textureStates[0].file;

    Json::Value object(Json::objectValue);
    // "active", "width", "height" and "type" are written in both forms, even when they equal the
    // blueprint's.
    object["active"] = active;
    object["width"] = static_cast<double>(quad.width);
    object["height"] = static_cast<double>(quad.height);
    auto typeName = uiElementTypeToName().find(static_cast<UIElementType>(type));
    if (typeName != uiElementTypeToName().end())
        object["type"] = typeName->second;
    else
        std::cerr << MEMBER << " of \"" << entityName << "\": type " << type
                  << " has no name; \"type\" not written" << std::endl;

    if (full) {
        // The full form always carries filename, shader and depth, and its texture paths are cut
        // down to start at their "res" folder.
        object["filename"] = resRelativePath(mainFile);
        object["shader"] = shaderName;
        object["depth"] = layerValue(quad.layer);
        // Water values are written only for a shader other than the default, and readFull reads
        // them back only for "WaterShader".
        if (shaderName != ShaderRegistry::DEFAULT_SHADER) {
            // "Height" carries the noise value and "Noise" the height value; the readers
            // take them back the same way round.
            Json::Value info(Json::objectValue);
            info["Amplitude"] = static_cast<double>(quad.waterAmplitude);
            info["Frequency"] = static_cast<double>(quad.waterFrequency);
            info["Height"] = static_cast<double>(quad.waterNoise);
            info["Noise"] = static_cast<double>(quad.waterHeight);
            info["Speed"] = static_cast<double>(quad.waterSpeed);
            Json::Value list(Json::arrayValue);
            list.append(info);
            object["shaderinfo"] = list;
        }
    } else {
        // An instance writes filename, depth and shader only where they differ, and keeps its
        // paths as stored rather than cutting them at "res".
        const std::string blueprintFile =
            blueprint->textureStates.empty() ? std::string() : blueprint->textureStates[0].file;
        if (mainFile != blueprintFile) object["filename"] = mainFile;
        if (quad.layer != blueprint->quad.layer) object["depth"] = layerValue(quad.layer);
        if (shaderName != shaders.getShaderName(blueprint->quad.shaderId)) object["shader"] = shaderName;
    }
    // Example: an instance whose blueprint has r 0.5 and which itself has r 0.5 writes no "r"; one
    // with r 1 writes "r": 1.
    writeTint(quad, full ? nullptr : &blueprint->quad, object);

    Json::Value states(Json::arrayValue);
    // Every texture state is written in both forms. A state with no name under the type is dropped
    // with a line, so it does not come back on reading.
    for (const TextureState& entry : textureStates) {
        std::string name;
        if (!stateToName(type, entry.state, name)) {
            std::cerr << MEMBER << " of \"" << entityName << "\": texture state " << entry.state
                      << " has no name for type " << typeLabel(type) << "; not written" << std::endl;
            continue;
        }
        Json::Value element(Json::objectValue);
        element["state"] = name;
        element["filename"] = full ? resRelativePath(entry.file) : entry.file;
        states.append(element);
    }
    object["textureStates"] = states;
    entityObject[MEMBER] = object;
}

void Renderer::deserialize(const Json::Value& entry) {
    // A function-local static null value stands in when the entry lacks the member, so
    // applyOverrides always gets a reference that outlives the call.
    static const Json::Value none;
    const bool has = entry.isObject() && entry.isMember(MEMBER);
    applyOverrides(has ? entry[MEMBER] : none, MEMBER);
}

void Renderer::applyOverrides(const Json::Value& object, const std::string& where) {
    const Json::Value* r = &json::asObject(object, where);
    std::string file;
    // A new "filename" updates entry 0, the texture id of state 0 and what the quad shows, so the
    // main texture changes at once.
    json::readString(*r, "filename", file, where);
    if (!file.empty()) {
        if (!textureStates.empty()) textureStates[0].file = file;
        addTextureState(file, 0);
        setTextureState(0);
    }
    float width = 0.0f, height = 0.0f;
    json::readFloat(*r, "width", width, where);
    json::readFloat(*r, "height", height, where);
    quad.width = width;
    quad.height = height;
    // Written only when the instance's layer differs from its blueprint's.
    readLayer(*r, quad.layer, where);
    bool on = false;
    json::readBool(*r, "active", on, where);
    // setActive also carries the flag down to the Renderers of the owner's children.
    setActive(on);
    // Water values are taken only when the entry names a shader as well, and they are read by
    // their labels because an instance entry never carries the writer's swapped form.
    if (r->isMember("shader") && r->isMember("shaderinfo"))
        readWater(*this, (*r)["shaderinfo"], WaterLabels::ByName, where);
    // Tint keys absent here keep the blueprint's values, which matches writeTint: it writes only
    // the values that differ from the blueprint.
    readTint(*this, *r, where);
    // operator[] on a const Value gives null for a missing key, and readTextureStates returns at
    // once on null.
    readTextureStates(*this, (*r)["textureStates"], where);
}

void Renderer::readFull(Entity& entity, const Json::Value& member, const ReadContext& ctx) {
    const std::string where = ctx.whereFor(MEMBER);
    const Json::Value& object = json::asObject(member, where);
    std::string file;
    float width = 0.0f, height = 0.0f;
    json::readString(object, "filename", file, where);
    json::readFloat(object, "width", width, where);
    json::readFloat(object, "height", height, where);

    // An entry that carries a Text keeps the default program for its quad, in the UI list too.
    std::string shader = ShaderRegistry::DEFAULT_SHADER;
    // ctx.entry is the whole entity entry, checked here for a "TextComponent" beside this member.
    const bool hasText = ctx.entry && ctx.entry->isObject() && ctx.entry->isMember("TextComponent");
    // Precedence: an entry with a Text keeps the default shader; otherwise UI mode forces
    // "UIShader" whatever the file says; otherwise the file's shader is checked against the
    // registry. Example: a UI entry naming "WaterShader" still gets "UIShader".
    if (!hasText && ctx.uiMode) {
        shader = "UIShader";
    } else if (!hasText && object.isMember("shader")) {
        std::string named;
        if (json::readString(object, "shader", named, where)) shader = checkedShader(named, where);
    }

    int layer = 1;
    readLayer(object, layer, where);
    // "active" here sets the entity's flag, not the Renderer's own flag, which keeps its default.
    bool entityActive = entity.active;
    if (json::readBool(object, "active", entityActive, where)) entity.active = entityActive;
    int type = ENTITY;
    readType(object, type, where);

    Renderer* r = allocateComponent<Renderer>(&entity, file, width, height, shader, layer, type);
    if (!r) {
        std::cerr << where << ": no memory for the Renderer of \"" << entity.name << "\"" << std::endl;
        return;
    }
    // Only the water shader reads "shaderinfo", and it uses the writer's swapped labels.
    if (shader == "WaterShader" && object.isMember("shaderinfo"))
        readWater(*r, object["shaderinfo"], WaterLabels::AsWritten, where);
    readTint(*r, object, where);
    if (object.isMember("textureStates")) readTextureStates(*r, object["textureStates"], where);
    // The texture states read above may have re-pointed state 0, so state 0 is shown again before
    // the component joins the entity.
    r->setTextureState(0);
    entity.addComponent(r);
}

Component* Renderer::readBlueprint(Entity& entity, const Json::Value& member, const ReadContext& ctx) {
    const std::string where = ctx.whereFor(MEMBER);
    const Json::Value& object = json::asObject(member, where);
    std::string file, shader;
    float width = 0.0f, height = 0.0f;
    json::readString(object, "filename", file, where);
    // Unlike readFull, the shader always goes through checkedShader, whether or not the key is
    // present. No UI or Text rule applies, and no water values or texture states are read.
    json::readString(object, "shader", shader, where);
    json::readFloat(object, "width", width, where);
    json::readFloat(object, "height", height, where);
    int layer = 1;
    readLayer(object, layer, where);
    int type = ENTITY;
    readType(object, type, where);
    Renderer* r =
        allocateComponent<Renderer>(&entity, file, width, height, checkedShader(shader, where), layer, type);
    if (!r) {
        std::cerr << where << ": no memory for the Renderer of \"" << entity.name << "\"" << std::endl;
        return nullptr;
    }
    readTint(*r, object, where);
    // The Renderer is returned, not added to the entity, so the caller decides what to do with it.
    return r;
}

void Renderer::readPrefab(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    // Only an entity that already has a Renderer takes the overrides; any other entity is left as
    // it is.
    Renderer* r = entity.getComponent<Renderer>();
    if (!r) return;
    r->applyOverrides(object, ctx.whereFor(MEMBER));
    // applyOverrides may add or re-point texture states, so state 0 is shown afterwards.
    r->setTextureState(0);
}

} // namespace tork

#include "graphics/Text.h"

#include <iostream>
#include <string_view>

#include <json/json.h>

#include "core/MemoryManager.h"
#include "entity/BlueprintLookup.h"
#include "entity/Entity.h"
#include "entity/JsonFile.h"
#include "entity/Transform.h"
#include "graphics/TextLayout.h"
#include "graphics/TextRenderer.h"

namespace tork {

namespace {

const char* const MEMBER = "TextComponent";

// A member of obj, or null when obj is not an object or lacks it; the library's own
// const operator[] refuses a value that is neither object nor null.
const Json::Value& memberOf(const Json::Value& obj, const char* key) {
    static const Json::Value none;
    if (!obj.isObject() || !obj.isMember(key)) return none;
    return obj[key];
}

bool has(const Json::Value& obj, const char* key) {
    return obj.isObject() && obj.isMember(key);
}

// The object member key of obj; null when absent, and null after one line when present but
// not an object, so its own members then read as missing without a message each.
const Json::Value& objectMember(const Json::Value& obj, const char* key, const std::string& where) {
    static const Json::Value none;
    const Json::Value& value = memberOf(obj, key);
    if (value.isObject() || value.isNull()) return value;
    std::cerr << where << ": member '" << key << "' is not an object; its members read as missing"
              << std::endl;
    return none;
}

// obj itself when it is an object (or null); otherwise null after one line.
const Json::Value& asObject(const Json::Value& obj, const std::string& where) {
    static const Json::Value none;
    if (obj.isObject() || obj.isNull()) return obj;
    std::cerr << where << ": not an object; every member reads as missing" << std::endl;
    return none;
}

// A NaN on either side counts as a difference.
bool differs(float a, float b) {
    return !(a == b);
}

// The blueprint's Text a prefab instance compares with; null when owner is no prefab
// instance, or its blueprint or the blueprint's Text is gone. A blueprint is never its
// own reference, so writing a blueprint always gives its full values.
const Text* blueprintText(const Entity* owner, const Text* self) {
    if (!owner || owner->prefabName.empty()) return nullptr;
    const Entity* blueprint = findBlueprint(owner->prefabName);
    if (!blueprint) return nullptr;
    const Text* reference = blueprint->getComponent<Text>();
    return reference == self ? nullptr : reference;
}

// The values a full entry or a blueprint member builds its Text from; absent ones read
// as "" or 0.
Text* build(Entity& entity, const Json::Value& given, const std::string& where) {
    const Json::Value& object = asObject(given, where);
    std::string text;
    float fontSize = 0.0f;
    float offsetX = 0.0f, offsetY = 0.0f;
    Vec3 color;
    json::readString(object, "text", text, where);
    json::readFloat(object, "fontSize", fontSize, where);
    const Json::Value& offset = objectMember(object, "offset", where);
    json::readFloat(offset, "x", offsetX, where + ".offset");
    json::readFloat(offset, "y", offsetY, where + ".offset");
    const Json::Value& rgb = objectMember(object, "color", where);
    json::readFloat(rgb, "r", color.x, where + ".color");
    json::readFloat(rgb, "g", color.y, where + ".color");
    json::readFloat(rgb, "b", color.z, where + ".color");
    Text* built = allocateComponent<Text>(&entity, text, fontSize, color, offsetX, offsetY);
    if (!built) std::cerr << where << ": no room for a Text; none built" << std::endl;
    return built;
}

} // namespace

Text::Text(Entity* owner, const std::string& text, float fontSize, const Vec3& color, float offsetX,
           float offsetY)
    : Component(owner), text(text), fontSize(fontSize), offsetX(offsetX), offsetY(offsetY), color(color) {}

Component* Text::clone() const {
    return memory::create<Text>(*this);
}

bool Text::isShown() const {
    return active && (!owner || owner->getActive());
}

Vec2 Text::getDrawPosition(const Transform* transform) const {
    const Vec3 position = transform ? transform->getPosition() : Vec3();
    return Vec2(position.x + offsetX, position.y + offsetY);
}

void Text::setText(const std::string& value) {
    if (value.size() <= MAX_TEXT_BYTES) {
        text = value;
        return;
    }
    // Once: a script setting it every frame would flood the error stream.
    if (longTextReported) return;
    longTextReported = true;
    std::cerr << "Text of \"" << (owner ? owner->name : std::string()) << "\": a text of " << value.size()
              << " bytes refused (at most " << MAX_TEXT_BYTES << "); it keeps its last one" << std::endl;
}

void Text::draw(TextRenderer& renderer, const Transform* transform) const {
    if (!isShown()) return;
    const Vec2 at = getDrawPosition(transform);
    const std::string_view shown = std::string_view(text).substr(0, MAX_TEXT_BYTES);
    renderer.drawText(shown, at.x, at.y, fontSize, color, TextLayout::ALIGN_CENTRE);
}

void Text::serialize(Json::Value& entityObject) const {
    if (!json::canHoldMember(entityObject, MEMBER)) return;
    const Text* blueprint = blueprintText(owner, this);
    Json::Value object(Json::objectValue);
    if (!blueprint || active != blueprint->active) object["active"] = active;
    if (!blueprint || text != blueprint->text) object["text"] = text;
    if (!blueprint || differs(fontSize, blueprint->fontSize))
        object["fontSize"] = static_cast<double>(fontSize);
    if (!blueprint || differs(offsetX, blueprint->offsetX) || differs(offsetY, blueprint->offsetY)) {
        object["offset"]["x"] = static_cast<double>(offsetX);
        object["offset"]["y"] = static_cast<double>(offsetY);
    }
    if (!blueprint || differs(color.x, blueprint->color.x) || differs(color.y, blueprint->color.y) ||
        differs(color.z, blueprint->color.z)) {
        object["color"]["r"] = static_cast<double>(color.x);
        object["color"]["g"] = static_cast<double>(color.y);
        object["color"]["b"] = static_cast<double>(color.z);
    }
    entityObject[MEMBER] = object;
}

void Text::deserialize(const Json::Value& entry, const std::string& where) {
    const Json::Value& object = memberOf(entry, MEMBER);
    if (owner && !owner->prefabName.empty()) {
        const Entity* blueprint = findBlueprint(owner->prefabName);
        const Text* reference = blueprint ? blueprint->getComponent<Text>() : nullptr;
        // Copied: the reference may be this very Text.
        apply(object, Text(reference ? *reference : *this), where);
        return;
    }
    Text empty(nullptr, "", 0.0f, Vec3(), 0.0f, 0.0f);
    empty.active = false;
    apply(object, empty, where);
}

void Text::apply(const Json::Value& given, const Text& reference, const std::string& where) {
    const Json::Value& object = asObject(given, where);
    text = reference.text;
    active = reference.active;
    fontSize = reference.fontSize;
    offsetX = reference.offsetX;
    offsetY = reference.offsetY;
    color = reference.color;
    json::readString(object, "text", text, where);
    json::readBool(object, "active", active, where);
    json::readFloat(object, "fontSize", fontSize, where);
    // Inside "offset" and "color" a missing member reads 0, not the reference's value.
    if (has(object, "offset")) {
        const Json::Value& offset = objectMember(object, "offset", where);
        offsetX = 0.0f;
        offsetY = 0.0f;
        json::readFloat(offset, "x", offsetX, where + ".offset");
        json::readFloat(offset, "y", offsetY, where + ".offset");
    }
    if (has(object, "color")) {
        const Json::Value& rgb = objectMember(object, "color", where);
        color = Vec3();
        json::readFloat(rgb, "r", color.x, where + ".color");
        json::readFloat(rgb, "g", color.y, where + ".color");
        json::readFloat(rgb, "b", color.z, where + ".color");
    }
}

void Text::readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    if (Text* text = build(entity, object, ctx.whereFor(MEMBER))) entity.addComponent(text);
}

Component* Text::readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    return build(entity, object, ctx.whereFor(MEMBER));
}

void Text::readPrefab(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    Text* text = entity.getComponent<Text>();
    if (!text) return;
    // deserialize takes the whole entry; only its "TextComponent" member matters.
    Json::Value entry(Json::objectValue);
    entry[MEMBER] = object;
    text->deserialize(entry, ctx.whereFor(MEMBER));
}

} // namespace tork

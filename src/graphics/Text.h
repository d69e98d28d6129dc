// A string shown at its entity: the text, its size, colour and offset from the entity's
// position, and whether it is shown. Files store it as "TextComponent".
#pragma once

#include <cstddef>
#include <string>

#include "core/Vector2D.h"
#include "core/Vector3D.h"
#include "entity/Component.h"
#include "entity/ReadContext.h"

namespace tork {

class TextRenderer;
class Transform;

class Text : public Component {
public:
    // active starts true.
    Text(Entity* owner, const std::string& text, float fontSize, const Vec3& color, float offsetX,
         float offsetY);
    Text(const Text& source) = default;

    Component* clone() const override;
    // Writes "TextComponent". A prefab instance writes only what differs from its
    // blueprint's Text ("offset" and "color" as whole objects), and an empty object when
    // nothing does; without a blueprint Text to compare with it writes every key.
    void serialize(Json::Value& entityObject) const override;
    void drawInspector() override; // src/editor/TextPanel.cpp
    // Applies a level entry's "TextComponent" (absent reads as null). For a prefab instance
    // every absent key keeps the blueprint's value (this Text's own value when the
    // blueprint or its Text is gone); otherwise an absent key reads as "", false or 0. A
    // member of the wrong type is reported in one line and keeps that reference value.
    void deserialize(const Json::Value& entry, const std::string& where = "TextComponent");

    // Longer than any screen shows; laying out more every frame stalls the game for seconds.
    static constexpr std::size_t MAX_TEXT_BYTES = 65536;

    // A text longer than MAX_TEXT_BYTES is refused, said once per Text in one line; the Text
    // keeps the one it had.
    void setText(const std::string& value);
    void setActive(bool value) { active = value; }

    // Drawn only while both this Text and its entity are active.
    bool isShown() const;
    // Where its lines are centred: the Transform's position plus the offset (the offset alone
    // without a Transform).
    Vec2 getDrawPosition(const Transform* transform) const;
    // The graphics system's per-frame call: when shown, every line centred on
    // getDrawPosition, fontSize as the scale, in color. Nothing while the renderer has no font.
    // Of a longer text (one a file held) only the first MAX_TEXT_BYTES are drawn; it is kept whole.
    void draw(TextRenderer& renderer, const Transform* transform) const;

    // Full level entries and blueprint members alike: text, fontSize, "offset" {x, y} and
    // "color" {r, g, b}, absent ones reading as "" or 0. "active" is not read: a Text read
    // this way is always active.
    static void readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    static Component* readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    // Prefab overrides: deserialize on the clone's Text, every present key, "active" too.
    static void readPrefab(Entity& entity, const Json::Value& object, const ReadContext& ctx);

    bool active = true;
    std::string text;
    float fontSize = 0.0f; // scale of the 48-pixel glyphs
    float offsetX = 0.0f;  // added to the Transform position, in text space
    float offsetY = 0.0f;
    Vec3 color; // r, g, b in 0 .. 1

private:
    bool longTextReported = false;

    // The "TextComponent" object itself; reference supplies every absent key.
    void apply(const Json::Value& object, const Text& reference, const std::string& where);
};

} // namespace tork

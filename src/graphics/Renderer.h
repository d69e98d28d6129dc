// The component that makes an entity visible: one textured, coloured quad drawn with a named
// shader program in a drawing layer, and a table of texture states ("RendererComponent").
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/Vector3D.h"
#include "entity/Component.h"
#include "entity/ReadContext.h"
#include "graphics/Animation.h"
#include "graphics/QuadMesh.h"

namespace tork {

class Entity;
class Transform;

// A path from its first folder named "res" on, as files store texture names; a path with no
// such folder is returned whole.
std::string resRelativePath(const std::string& path);

class Renderer : public Component {
public:
    struct TextureState {
        int state = 0;
        std::string file;
    };

    // The form the file readers use: layer is the drawing layer, type a UIElementType value
    // choosing the name table of the texture states.
    Renderer(Entity* owner, const std::string& textureFile, float width, float height,
             const std::string& shaderName, int layer, int type);
    // Tiles: "BasicTexShader", layer 1, type ENTITY.
    Renderer(Entity* owner, const std::string& textureFile, float width, float height);
    // Callers holding C strings (the fade quad); a null string reads as empty.
    Renderer(Entity* owner, const char* textureFile, float width, float height, const char* shaderName,
             int layer, int type);
    Renderer(const Renderer& other) = default;

    Component* clone() const override;
    void drawInspector() override; // src/editor/RendererPanel.cpp
    // Writes "RendererComponent": the full form, or for a prefab instance the keys that
    // differ from its blueprint's Renderer (the full form when there is none to compare with).
    // The colour and transparency ("r", "g", "b", "alpha") are written only when they differ
    // from 1 (from the blueprint's, for an instance); every reader takes them back.
    void serialize(Json::Value& entityObject) const override;
    // Applies a prefab level entry's "RendererComponent" (the whole entry is given) to this
    // clone of the blueprint's Renderer; "shader" and "type" stay the blueprint's, "depth" is
    // taken when present (the writer gives it only when the instance's layer differs).
    void deserialize(const Json::Value& entry);

    // Readers of "RendererComponent" for the entity factory.
    static void readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    static Component* readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    static void readPrefab(Entity& entity, const Json::Value& object, const ReadContext& ctx);

    // The file's texture becomes the texture of state; the first entry of that state is
    // re-pointed to file, or (state, file) is appended. What the quad shows is not changed.
    void addTextureState(const std::string& file, int state);
    // Shows the texture of state (none when the state has no texture) and returns state.
    int setTextureState(int state);
    int getTextureState() const { return textureState; }
    // The file of the first entry of state; null when there is none. Valid until the table changes.
    const char* getTextureFile(int state) const;
    std::vector<const char*> getTextureFileNames() const;
    // The file of the entry at index; empty, with one line on the error stream, past the end.
    std::string getTextureFileAt(int index) const;

    void setRGB(float red, float green, float blue);
    void setTransparency(float value);
    // Sets this Renderer's flag and that of the Renderers of the owner's children, depth first;
    // a child without a Renderer is skipped together with its children.
    void setActive(bool value);
    bool getActive() const { return active; }
    float getHeight() const { return quad.height; }
    QuadMesh* getQuad() { return &quad; }
    void setWaterParameters(float amplitude, float frequency, float height, float noise, float speed);
    void setFrameUVs(const FrameUV& frame);
    void updateQuad(const Vec3& position, float rotation, float scaleX, float scaleY);
    // The graphics system's call each frame: the corners from the entity's position, rotation
    // and the x and y of its scale.
    void updateQuad(const Transform& transform);

    std::vector<TextureState> textureStates; // entry 0 is the main texture
    std::unordered_map<int, unsigned> stateTextures;
    QuadMesh quad;
    int type = 0; // a UIElementType value
    int textureState = 0;
    bool active = true;

private:
    // The overrides of a prefab entry, given the "RendererComponent" object itself.
    void applyOverrides(const Json::Value& object, const std::string& where);
};

} // namespace tork

// The drag-and-drop payloads of the editor and how each is packed into the GUI's byte payload.
// A prefab travels by its blueprint's name, so a drop never reaches a blueprint that was deleted
// while it was dragged; an entity travels by its number.
#pragma once

#include <cstdint>
#include <string>

struct ImGuiPayload;

namespace tork {

class Entity;

constexpr const char* TEXTURE_PAYLOAD = "TexturePayload";
constexpr const char* SCRIPT_PAYLOAD = "ScriptPayload";
constexpr const char* PREFAB_PAYLOAD = "PrefabPayload";
constexpr const char* PREFAB_TEST_PAYLOAD = "Prefab_Test";
constexpr const char* ENTITY_PAYLOAD = "Entity";

// Offers a payload holding text (the bytes, without a terminator) for the current drag source.
void offerTextPayload(const char* type, const std::string& text);
std::string readTextPayload(const ImGuiPayload& payload);

inline void offerPrefabPayload(const std::string& blueprintName) {
    offerTextPayload(PREFAB_PAYLOAD, blueprintName);
}
inline std::string readPrefabPayload(const ImGuiPayload& payload) {
    return readTextPayload(payload);
}

void offerEntityPayload(const Entity& entity);
// The entity of the running level with the payload's number; null when it is gone.
Entity* readEntityPayload(const ImGuiPayload& payload);

} // namespace tork

/*
 * Text is packed as its raw bytes with no terminator, and an entity as its four-byte id. The
 * readers check the size before using the bytes, and an id is looked up again in the running
 * level.
 */
#include "editor/EditorPayloads.h"

#include <imgui.h>

#include <cstring>

#include "entity/Entity.h"
#include "entity/EntityFactory.h"

namespace tork {

void offerTextPayload(const char* type, const std::string& text) {
    // The GUI copies the bytes; an empty payload still needs one byte to be offered.
    ImGui::SetDragDropPayload(type, text.empty() ? "" : text.data(), text.size());
}

std::string readTextPayload(const ImGuiPayload& payload) {
    if (!payload.Data || payload.DataSize <= 0) return std::string();
    // The length comes from DataSize rather than a terminator, so the bytes offered by
    // offerTextPayload come back exactly.
    return std::string(static_cast<const char*>(payload.Data), static_cast<std::size_t>(payload.DataSize));
}

void offerEntityPayload(const Entity& entity) {
    const std::uint32_t id = entity.id;
    ImGui::SetDragDropPayload(ENTITY_PAYLOAD, &id, sizeof id);
}

Entity* readEntityPayload(const ImGuiPayload& payload) {
    // Any size other than four bytes is refused, and memcpy reads the id without assuming the
    // payload bytes are aligned.
    if (!payload.Data || payload.DataSize != static_cast<int>(sizeof(std::uint32_t))) return nullptr;
    std::uint32_t id = 0;
    std::memcpy(&id, payload.Data, sizeof id);
    const factory::EntityFactory* factory = factory::EntityFactory::get();
    if (!factory) return nullptr;
    // Only active entities are searched, so an id that matches no running entity gives null.
    for (Entity* entity : factory->getActiveEntities())
        if (entity && entity->id == id) return entity;
    return nullptr;
}

} // namespace tork

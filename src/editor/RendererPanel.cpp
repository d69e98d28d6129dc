// The Renderer's inspector panel: its texture (picked from the texture list or dropped as a
// "TexturePayload"), the quad's size, colour and layer, the water values of a water quad, and
// the active flag that the entity's children follow.
#include <imgui.h>

#include <cstdint>
#include <iostream>
#include <string>

#include "editor/ComponentRemoval.h"
#include "editor/DirectoryWindow.h"
#include "editor/EditorPayloads.h"
#include "editor/GuiProbe.h"
#include "editor/PanelWidgets.h"
#include "entity/Entity.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "graphics/ShaderRegistry.h"
#include "graphics/Texture.h"
#include "graphics/TextureStore.h"

namespace tork {

namespace {

// Widens the id to a pointer-sized integer before the cast, so the integer-to-pointer conversion
// fits on 64-bit builds.
ImTextureID guiTexture(unsigned id) {
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id));
}

// Asks the graphics system to pick up the entity's changed settings; with no Graphics instance it
// does nothing. Runs after a drop and after a layer change.
void refresh(Entity* owner) {
    if (Graphics* graphics = Graphics::get()) graphics->refreshEntity(owner);
}

// Entry 0 is the main texture. Showing it changes nothing; a Renderer built without one gets
// it when a texture is chosen.
const char* shownFile(const Renderer& renderer) {
    return renderer.textureStates.empty() ? "" : renderer.textureStates.front().file.c_str();
}

// Unlike shownFile, this adds a default TextureState as entry 0 when the table is empty, so the
// returned reference can always be written.
std::string& mainFile(Renderer& renderer) {
    if (renderer.textureStates.empty()) renderer.textureStates.push_back(Renderer::TextureState{});
    return renderer.textureStates.front().file;
}

// Draws only while the "##Textureselect" popup opened by the Renderer's image button is open. A
// click on a texture sets both the main file path and the quad's texture id.
void drawTextureList(Renderer& renderer) {
    if (!ImGui::BeginPopup("##Textureselect")) return;
    ImGui::Text("Texture list");
    ImGui::Separator();
    ImGui::BeginChild("##Childy", ImVec2(350.0f, 400.0f), false, ImGuiWindowFlags_AlwaysVerticalScrollbar);
    int column = 0;
    for (const Texture* texture : TextureStore::getTextureTable()) {
        if (!texture) continue;
        // Uses the texture's address as the ID, so buttons that share the same widget call stay
        // distinct.
        ImGui::PushID(texture);
        if (ImGui::ImageButton(guiTexture(texture->getId()), ImVec2(100.0f, 100.0f), ImVec2(0.0f, 1.0f),
                               ImVec2(1.0f, 0.0f), -1, ImVec4(0.0f, 0.0f, 0.0f, 0.0f))) {
            mainFile(renderer) = texture->getPath();
            renderer.quad.textureId = texture->getId();
        }
        editor::probeItem(texture->getPath().c_str());
        ImGui::PopID();
        // Four buttons a row: SameLine is skipped after the 4th, 8th, and so on, so the next
        // button starts a new row.
        if (++column % 4 != 0) ImGui::SameLine();
    }
    ImGui::EndChild();
    ImGui::EndPopup();
}

// Each slider's result is ORed in, so the uniforms are sent once per frame and only when at least
// one value moved. The bounds keep, for example, Frequency between 10 and 200.
void drawWaterSliders(QuadMesh& quad) {
    bool changed = editor::dragFloat("Amplitude", &quad.waterAmplitude, 0.001f, 0.001f, 0.1f, "%.3f");
    changed |= editor::dragFloat("Frequency", &quad.waterFrequency, 10.0f, 10.0f, 200.0f, "%.3f");
    changed |= editor::dragFloat("Height", &quad.waterHeight, 0.05f, -1.0f, 1.0f, "%.3f");
    changed |= editor::dragFloat("Noise", &quad.waterNoise, 0.05f, 0.1f, 1.0f, "%.3f");
    changed |= editor::dragFloat("Speed", &quad.waterSpeed, 0.1f, 0.1f, 3.0f, "%.3f");
    if (changed)
        setWaterUniforms(quad.waterAmplitude, quad.waterFrequency, quad.waterNoise, quad.waterHeight,
                         quad.waterSpeed);
}

} // namespace

// Width and height have no bounds. A colour channel or alpha, once changed, is copied into every
// vertex, so the per-vertex colours follow the quad's values.
void QuadMesh::drawInspector() {
    editor::dragFloat("Image Width", &width, 1.0f);
    editor::dragFloat("Image Height", &height, 1.0f);
    if (editor::dragFloat("R", &r, 1.0f, 0.0f, 30.0f))
        for (QuadVertex& v : vertices)
            v.r = r;
    if (editor::dragFloat("G", &g, 1.0f, 0.0f, 30.0f))
        for (QuadVertex& v : vertices)
            v.g = g;
    if (editor::dragFloat("B", &b, 1.0f, 0.0f, 30.0f))
        for (QuadVertex& v : vertices)
            v.b = b;
    if (editor::dragFloat("Transparency", &alpha, 0.05f, 0.0f, 1.0f, "%.3f"))
        for (QuadVertex& v : vertices)
            v.alpha = alpha;
}

void Renderer::drawInspector() {
    if (!editor::beginPanel("Renderer Component")) return;
    ImGui::Text("Filepath: %s", shownFile(*this));

    // The button shows the current texture. The popup it opens is drawn by drawTextureList later
    // in this frame and must use the same ID string.
    if (ImGui::ImageButton(guiTexture(quad.textureId), ImVec2(150.0f, 150.0f), ImVec2(0.0f, 1.0f),
                           ImVec2(1.0f, 0.0f), 5, ImVec4(0.0f, 0.0f, 0.0f, 0.0f)))
        ImGui::OpenPopup("##Textureselect");
    editor::probePanelItem("Texture");
    // A drop changes what is shown now; the state table keeps its textures.
    if (ImGui::BeginDragDropTarget()) {
        if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(TEXTURE_PAYLOAD)) {
            const TextureDragInfo dropped = readTexturePayload(*payload);
            std::cerr << "Receiving: " << quad.textureId << ", " << shownFile(*this) << std::endl;
            mainFile(*this) = dropped.path;
            quad.textureId = dropped.textureId;
            std::cerr << "New: " << quad.textureId << ", " << mainFile(*this) << std::endl;
            refresh(owner);
        }
        ImGui::EndDragDropTarget();
    }
    drawTextureList(*this);

    quad.drawInspector();
    // Layer is held to 0–2; only a change to it triggers the refresh.
    if (editor::dragInt("Layer", &quad.layer, 1.0f, 0, 2)) refresh(owner);
    const std::string shader = ShaderRegistry::getInstance().getShaderName(quad.shaderId);
    ImGui::Text("Shader: %s", shader.c_str());
    // The water sliders appear only when the shader is registered under exactly this name.
    if (shader == "WaterShader") drawWaterSliders(quad);

    editor::checkbox("Is Active", &active);
    // Every frame, not only on a change: the children stay as this box says while it is shown.
    if (owner)
        for (Entity* child : owner->children)
            if (Renderer* childRenderer = child ? child->getComponent<Renderer>() : nullptr)
                childRenderer->setActive(active);

    if (editor::removeButton()) editor::removeAfterFrame<Renderer>(owner);
    editor::endPanel();
}

} // namespace tork

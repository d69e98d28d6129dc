/*
 * Draws the "Directory Window" with two columns. The left column walks the folders from res down
 * and lists each file as a button that can be dragged out as a texture, script or prefab-test
 * payload. The right column shows two tabs of prefab thumbnails. Its state lives in file-level
 * variables that the first draw fills: the current and root folder, a cache of texture ids per
 * file path, and the sorted list of blueprint names; resetDirectoryWindow empties them so the next
 * draw starts over. A texture drag carries the id's raw bytes followed by the path, and
 * readTexturePayload takes them apart in that same layout.
 */
#include "editor/DirectoryWindow.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "editor/EditorPayloads.h"
#include "editor/EditorState.h"
#include "editor/GuiProbe.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "graphics/Renderer.h"
#include "graphics/TextureStore.h"
#include "simulation/ParticleEmitter.h"

namespace tork {

namespace fs = std::filesystem;

namespace {

// False until the first draw has set both folders; resetDirectoryWindow clears it so the next draw
// sets them again.
bool startedUp = false;
fs::path currentDirectory;
fs::path rootDirectory;
// Keyed by relativeAssetPath, so getTextureId runs once per texture file rather than once per
// frame.
std::unordered_map<std::string, TextureDragInfo> textureThumbnails;
// Names only: a blueprint deleted or replaced since the list was built is looked up again and
// skipped when it is gone.
std::vector<std::string> allPrefabs;
// The name list is built and sorted once, at the first draw of the All tab; a blueprint added
// after that is not listed until resetDirectoryWindow.
bool allPrefabsUnsorted = true;

// ImGui takes a texture as a pointer-sized handle: the 32-bit id is widened through uintptr_t so
// the cast keeps its value.
ImTextureID textureHandle(std::uint32_t id) {
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id));
}

void texturePreview(std::uint32_t id) {
    // UV (0,1) to (1,0) shows the texture with its rows flipped top to bottom.
    ImGui::Image(textureHandle(id), ImVec2(50.0f, 50.0f), ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f));
    ImGui::Text("Texture ID: %u", id);
}

void listFile(const fs::path& file) {
    const std::string relative = relativeAssetPath(file);
    const std::string name = file.filename().string();
    const std::string extension = file.extension().string();
    // The relative path is unique per file, so it keeps the widget IDs of same-named files apart.
    ImGui::PushID(relative.c_str());
    ImGui::Button(name.c_str(), ImVec2(150.0f, 50.0f));
    editor::probeItem(name.c_str());
    // The extension test is case-sensitive: only lower-case .png and .dds count as textures.
    if (extension == ".png" || extension == ".dds") {
        auto it = textureThumbnails.find(relative);
        if (it == textureThumbnails.end())
            it = textureThumbnails.emplace(relative, TextureDragInfo{getTextureId(relative), relative}).first;
        if (ImGui::BeginDragDropSource()) {
            offerTexturePayload(it->second);
            texturePreview(it->second.textureId);
            ImGui::EndDragDropSource();
        } else if (ImGui::IsItemHovered()) {
            ImGui::BeginTooltip();
            texturePreview(it->second.textureId);
            ImGui::EndTooltip();
        }
    } else if (extension == ".lua") {
        if (ImGui::BeginDragDropSource()) {
            offerTextPayload(SCRIPT_PAYLOAD, relative);
            ImGui::Text("%s", name.c_str());
            ImGui::EndDragDropSource();
        } else if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("%s", name.c_str());
        }
    } else {
        // Any other file is offered under its bare file name, not its path.
        if (ImGui::BeginDragDropSource()) {
            offerTextPayload(PREFAB_TEST_PAYLOAD, name);
            ImGui::Text("%s", name.c_str());
            ImGui::EndDragDropSource();
        } else if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("%s", name.c_str());
        }
    }
    ImGui::PopID();
    ImGui::SameLine();
    ImGui::TextWrapped("%s", name.c_str());
}

void drawFolderColumn() {
    ImGui::BeginGroup();
    // Going up stops only at the filesystem root, not at rootDirectory; "reset" goes back there.
    if (ImGui::Button("<-") && currentDirectory.has_parent_path() &&
        currentDirectory != currentDirectory.root_path())
        currentDirectory = currentDirectory.parent_path();
    editor::probeItem("<-");
    ImGui::SameLine();
    if (ImGui::Button("reset")) currentDirectory = rootDirectory;
    editor::probeItem("reset");
    ImGui::SameLine();
    ImGui::Text("Current Path: %s", currentDirectory.string().c_str());
    ImGui::Separator();
    // The child leaves one framed row below it and 8 pixels at the column's side.
    ImGui::BeginChild("item view",
                      ImVec2(ImGui::GetColumnWidth() - 8.0f,
                             ImGui::GetContentRegionAvail().y - ImGui::GetFrameHeightWithSpacing()),
                      false);
    std::error_code error;
    fs::path enter;
    // Iteration stops at the first error, and the message is shown instead of the rest; a folder
    // that cannot be opened shows only the message.
    for (fs::directory_iterator it(currentDirectory, error), end; !error && it != end; it.increment(error)) {
        const fs::path path = it->path();
        std::error_code kindError;
        ImGui::BeginGroup();
        // An entry whose kind cannot be read counts as a file, since is_directory gives false when
        // it sets kindError.
        if (it->is_directory(kindError)) {
            const std::string name = path.filename().string();
            if (ImGui::Button(name.c_str(), ImVec2(150.0f, 50.0f))) enter = path;
            editor::probeItem(name.c_str());
            ImGui::SameLine();
            ImGui::TextWrapped("%s", path.string().c_str());
        } else {
            listFile(path);
        }
        ImGui::EndGroup();
    }
    if (error) ImGui::TextWrapped("%s: %s", currentDirectory.string().c_str(), error.message().c_str());
    ImGui::EndChild();
    ImGui::EndGroup();
    // The folder changes only after the loop, so this frame's listing and error line both belong
    // to the folder the frame began with.
    if (!enter.empty()) currentDirectory = enter;
}

// The picture of a prefab: its Renderer's texture, or, with emitters allowed, a lone particle
// emitter's texture. False when the prefab shows neither.
bool thumbnailOf(const Entity& blueprint, bool emitters, std::uint32_t& id) {
    // A Renderer wins over an emitter. For the Level tab, emitters is false, so a prefab with only
    // an emitter has no thumbnail there.
    if (Renderer* renderer = blueprint.getComponent<Renderer>()) {
        id = renderer->getQuad()->textureId;
        return true;
    }
    const ParticleEmitter* emitter = blueprint.getComponent<ParticleEmitter>();
    if (!emitters || !emitter) return false;
    // An emitter with no texture name shows texture id 0.
    id = emitter->textureName.empty() ? 0u : getTextureId(emitter->textureName);
    return true;
}

bool prefabButton(const std::string& name, const Entity& blueprint, bool allPrefabsTab) {
    std::uint32_t id = 0;
    const bool setsSelect = allPrefabsTab;
    // A prefab without a picture draws nothing and returns false, so callers neither place the
    // next one beside it nor test it for a click.
    if (!thumbnailOf(blueprint, allPrefabsTab, id)) return false;
    ImGui::BeginGroup();
    // Keyed by the prefab, not its picture: prefabs that share a texture are still told apart.
    ImGui::PushID(name.c_str());
    ImGui::ImageButton(textureHandle(id), ImVec2(100.0f, 100.0f), ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f), 5,
                       ImVec4(0.0f, 0.0f, 0.0f, 0.0f), ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
    editor::probeItem(name.c_str());
    if (ImGui::BeginDragDropSource()) {
        // Only a drag from the All tab switches the gizmo to SELECT.
        if (setsSelect) EditorState::gizmoMode = SELECT;
        offerPrefabPayload(name);
        texturePreview(id);
        ImGui::EndDragDropSource();
    }
    ImGui::Text("%s", name.c_str());
    ImGui::PopID();
    ImGui::EndGroup();
    return true;
}

void drawAllPrefabs(factory::EntityFactory& factory) {
    if (allPrefabsUnsorted) {
        for (const auto& entry : factory.getBlueprints())
            allPrefabs.push_back(entry.first);
        std::sort(allPrefabs.begin(), allPrefabs.end(), comparePrefabNames);
        allPrefabsUnsorted = false;
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    // start is the width of one button with the window's padding on both sides; each further
    // button adds its frame padding, the item spacing and 100 pixels. With WindowPadding.x 8,
    // FramePadding.x 4 and ItemSpacing.x 8, start is 124 and each button adds 116. In a 300-pixel
    // window, running is 240 after the first button (it fits, same line) and 356 after the second
    // (it wraps, back to 124), so two fit per row.
    const float start = 2.0f * style.WindowPadding.x + 100.0f + 2.0f * style.FramePadding.x;
    float running = start;
    for (const std::string& name : allPrefabs) {
        Entity* blueprint = factory.getBlueprint(name);
        if (!blueprint || !prefabButton(name, *blueprint, true)) continue;
        // After EndGroup the last item is the whole group, picture and name. A click selects this
        // blueprint alone and marks the selection as not coming from the scene.
        if (ImGui::IsItemClicked()) {
            EditorState::clearSelection();
            EditorState::sceneSelection = false;
            blueprint->selected = true;
        }
        running += 2.0f * style.FramePadding.x + style.ItemSpacing.x + 100.0f;
        if (ImGui::GetWindowWidth() > running)
            ImGui::SameLine();
        else
            running = start;
    }
}

void drawLevelPrefabs(factory::EntityFactory& factory) {
    // Every drawn level prefab stays on one line; the child's horizontal scroll bar reaches the
    // ones past its edge.
    for (const auto& entry : factory.getLevelBlueprints()) {
        if (!entry.second) continue;
        if (prefabButton(entry.first, *entry.second, false)) ImGui::SameLine();
    }
}

void drawPrefabColumn() {
    ImGui::BeginGroup();
    factory::EntityFactory* factory = factory::EntityFactory::get();
    if (factory && ImGui::BeginTabBar("PrefabWindows")) {
        // Measured once, before the tab bar, so both tabs get the same child size.
        const ImVec2 size(ImGui::GetColumnWidth() - 8.0f,
                          ImGui::GetContentRegionAvail().y - ImGui::GetFrameHeightWithSpacing());
        if (ImGui::BeginTabItem("All PREFAB WINDOW")) {
            ImGui::Separator();
            ImGui::BeginChild("Prefab view", size, false);
            drawAllPrefabs(*factory);
            ImGui::EndChild();
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Level PREFAB WINDOW")) {
            ImGui::Separator();
            ImGui::BeginChild("Prefab view", size, false, ImGuiWindowFlags_HorizontalScrollbar);
            drawLevelPrefabs(*factory);
            ImGui::EndChild();
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    ImGui::EndGroup();
}

} // namespace

// With the working directory /game, /game/res/a.png gives "res/a.png". /data/b.png gives
// "../data/b.png", which starts with "..", so the absolute "/data/b.png" is returned instead. When
// the working directory cannot be read, the path comes back as given.
std::string relativeAssetPath(const fs::path& file) {
    std::error_code error;
    const fs::path base = fs::current_path(error);
    if (!error) {
        const fs::path relative = file.lexically_relative(base);
        if (!relative.empty() && *relative.begin() != "..") return relative.generic_string();
    }
    return file.generic_string();
}

bool comparePrefabNames(const std::string& a, const std::string& b) {
    return a < b;
}

void offerTexturePayload(const TextureDragInfo& info) {
    // Layout: the id's bytes in the machine's own order, then the path, with no length or
    // separator; readTexturePayload depends on this order.
    std::string bytes(sizeof info.textureId, '\0');
    std::memcpy(bytes.data(), &info.textureId, sizeof info.textureId);
    bytes += info.path;
    offerTextPayload(TEXTURE_PAYLOAD, bytes);
}

TextureDragInfo readTexturePayload(const ImGuiPayload& payload) {
    const std::string bytes = readTextPayload(payload);
    TextureDragInfo info;
    // A payload shorter than an id gives id 0 and an empty path.
    if (bytes.size() < sizeof info.textureId) return info;
    std::memcpy(&info.textureId, bytes.data(), sizeof info.textureId);
    info.path = bytes.substr(sizeof info.textureId);
    return info;
}

void resetDirectoryWindow() {
    startedUp = false;
    textureThumbnails.clear();
    allPrefabs.clear();
    allPrefabsUnsorted = true;
}

void drawDirectoryWindow(bool* open, ImGuiWindowFlags flags) {
    if (!startedUp) {
        std::error_code error;
        // current_path gives an empty path on failure, so the folder is then the relative "res".
        currentDirectory = fs::current_path(error) / "res";
        rootDirectory = currentDirectory;
        startedUp = true;
    }
    // The default place of a first start; where the designer has put the window since is kept in
    // imgui.ini and wins.
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // Takes the bottom third of the viewport at full width, lowered by 17 pixels for the menu bar.
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x, viewport->Pos.y + viewport->Size.y * 2.0f / 3.0f + 17.0f),
                            ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(viewport->Size.x, viewport->Size.y / 3.0f), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Directory Window", open, flags)) {
        // Two bordered columns: folders on the left, prefabs on the right.
        ImGui::Columns(2, "directory columns", true);
        drawFolderColumn();
        ImGui::NextColumn();
        drawPrefabColumn();
        ImGui::Columns(1);
    }
    ImGui::End();
}

} // namespace tork

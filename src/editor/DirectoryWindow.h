// The "Directory Window": browses the folders under res, offers texture files and Lua scripts as
// drag sources, and lists the prefabs with thumbnails to pick for the inspector or drag into the
// game view.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <string>

struct ImGuiPayload;

namespace tork {

void drawDirectoryWindow(bool* open, ImGuiWindowFlags flags);
// Forgets the folder, the thumbnails and the prefab list: the next draw starts again in the
// working directory's res (a new editor session; tests).
void resetDirectoryWindow();

// A listed file's path as the program names it: relative to the working directory (with '/'),
// or the absolute path when the file lies outside it.
std::string relativeAssetPath(const std::filesystem::path& file);

// The byte-wise order of the "All PREFAB WINDOW" list.
bool comparePrefabNames(const std::string& a, const std::string& b);

struct TextureDragInfo {
    std::uint32_t textureId = 0;
    std::string path;
};
void offerTexturePayload(const TextureDragInfo& info);
TextureDragInfo readTexturePayload(const ImGuiPayload& payload);

} // namespace tork

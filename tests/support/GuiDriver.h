// Drives the real Dear ImGui in tests without a window or GL: a context with its font atlas
// built, frames run with NewFrame/Render, the mouse and keys fed through ImGuiIO. The editor
// reports each widget it draws (editor::probeItem); the driver keeps where the GUI put it, so a
// test finds a widget by its window and label and clicks, drags or types into it over the frames
// the GUI needs.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/GuiProbe.h"

namespace tork::test {

class GuiDriver {
public:
    struct Item {
        std::string window; // the window the widget sits in
        std::string root;   // that window's root window
        std::string label;
        ImVec2 min;
        ImVec2 max;
        ImVec2 centre() const { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }
    };

    explicit GuiDriver(float width = 1920.0f, float height = 1080.0f) {
        previous = ImGui::GetCurrentContext();
        context = ImGui::CreateContext();
        ImGui::SetCurrentContext(context);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(width, height);
        io.DeltaTime = FRAME_TIME;
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        for (int key = 0; key < ImGuiKey_COUNT; ++key)
            io.KeyMap[key] = key;
        editor::setGuiProbe([this](const char* label) { record(label); });
    }

    ~GuiDriver() {
        editor::setGuiProbe(nullptr);
        ImGui::DestroyContext(context);
        ImGui::SetCurrentContext(previous);
    }

    GuiDriver(const GuiDriver&) = delete;
    GuiDriver& operator=(const GuiDriver&) = delete;

    // What each frame draws, and what runs before it (input polling) and after its render.
    std::function<void()> draw;
    std::function<void()> beforeFrame;
    std::function<void()> afterFrame;

    void frame() {
        if (beforeFrame) beforeFrame();
        items.clear();
        ImGui::NewFrame();
        if (draw) draw();
        ImGui::Render();
        if (afterFrame) afterFrame();
        ++frames;
    }

    void runFrames(int count) {
        for (int i = 0; i < count; ++i)
            frame();
    }

    // The widget drawn in the last frame; window may name the widget's window or its root
    // window, or be empty for any window.
    const Item* find(const std::string& window, const std::string& label) const {
        for (const Item& item : items)
            if (item.label == label && (window.empty() || item.window == window || item.root == window))
                return &item;
        return nullptr;
    }

    // Every widget of that label drawn in the last frame, in drawing order.
    std::vector<Item> findAll(const std::string& window, const std::string& label) const {
        std::vector<Item> found;
        for (const Item& item : items)
            if (item.label == label && (window.empty() || item.window == window || item.root == window))
                found.push_back(item);
        return found;
    }

    // Runs a frame first, so the place is that of the current layout (a window that just
    // appeared may still move); a missing widget fails the test.
    bool locate(const std::string& window, const std::string& label, Item& out) {
        frame();
        const Item* item = find(window, label);
        if (!item) {
            ADD_FAILURE() << "no widget \"" << label << "\" in window \"" << window << "\"";
            return false;
        }
        out = *item;
        return true;
    }

    void moveMouse(ImVec2 position) {
        ImGui::GetIO().MousePos = position;
        frame();
    }

    void setCtrl(bool down) { ImGui::GetIO().KeyCtrl = down; }

    // Moves over the widget, presses and releases the left button, one frame each.
    bool click(const std::string& window, const std::string& label, bool ctrl = false) {
        Item item;
        if (!locate(window, label, item)) return false;
        clickAt(item.centre(), ctrl);
        return true;
    }

    // A click of its own: the pointer gets there as long after the last click as makes no
    // double-click of the two, whatever the GUI now shows at that place.
    void clickAt(ImVec2 position, bool ctrl = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = ctrl;
        io.DeltaTime = io.MouseDoubleClickTime;
        moveMouse(position);
        io.DeltaTime = FRAME_TIME;
        pressAndRelease();
        io.KeyCtrl = false;
    }

    // Two clicks on the widget's place, quick enough for a double-click. The second lands on
    // whatever the first one left there, as a real pointer's would.
    bool doubleClick(const std::string& window, const std::string& label) {
        Item item;
        if (!locate(window, label, item)) return false;
        doubleClickAt(item.centre(), item.centre());
        return true;
    }

    // The second click may be a few pixels off the first, as near as the GUI still takes for a
    // double-click.
    void doubleClickAt(ImVec2 first, ImVec2 second) {
        clickAt(first);
        moveMouse(second);
        pressAndRelease();
    }

    // Presses on the source widget, moves in steps to the target point and releases there.
    bool dragTo(const std::string& window, const std::string& label, ImVec2 target) {
        Item item;
        if (!locate(window, label, item)) return false;
        ImGuiIO& io = ImGui::GetIO();
        moveMouse(item.centre());
        io.MouseDown[0] = true;
        frame();
        const ImVec2 from = item.centre();
        for (int step = 1; step <= 4; ++step) {
            const float t = static_cast<float>(step) / 4.0f;
            moveMouse(ImVec2(from.x + (target.x - from.x) * t, from.y + (target.y - from.y) * t));
        }
        frame();
        io.MouseDown[0] = false;
        frame();
        frame();
        return true;
    }

    bool drag(const std::string& window, const std::string& label, const std::string& toWindow,
              const std::string& toLabel) {
        Item target;
        if (!locate(toWindow, toLabel, target)) return false;
        return dragTo(window, label, target.centre());
    }

    // Clicks into a text field, types the text and, when asked, presses Enter.
    bool type(const std::string& window, const std::string& label, const std::string& text,
              bool enter = false) {
        if (!click(window, label)) return false;
        ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
        frame();
        if (enter) pressKey(ImGuiKey_Enter);
        return true;
    }

    // Selects all of a field's text and deletes it.
    void clearField() {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = true;
        pressKey(ImGuiKey_A);
        io.KeyCtrl = false;
        pressKey(ImGuiKey_Backspace);
    }

    void pressKey(ImGuiKey_ key) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[key] = true;
        frame();
        io.KeysDown[key] = false;
        frame();
    }

    // The text a drag shows for its value: Ctrl+click opens its text field on that text, which is
    // read and the field left again with Escape, so the value stays as it was.
    std::string shownValue(const std::string& window, const std::string& label) {
        if (!click(window, label, true)) return std::string();
        const ImGuiInputTextState& state = ImGui::GetCurrentContext()->InputTextState;
        const std::string text = state.TextA.Data ? std::string(state.TextA.Data) : std::string();
        pressKey(ImGuiKey_Escape);
        return text;
    }

    bool wantsKeyboard() const { return ImGui::GetIO().WantCaptureKeyboard; }
    int frameCount() const { return frames; }

private:
    static constexpr float FRAME_TIME = 1.0f / 60.0f;

    void pressAndRelease() {
        ImGuiIO& io = ImGui::GetIO();
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
    }

    void record(const char* label) {
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        if (!window || !label) return;
        Item item;
        item.window = window->Name;
        item.root = window->RootWindow ? window->RootWindow->Name : window->Name;
        item.label = label;
        item.min = ImGui::GetItemRectMin();
        item.max = ImGui::GetItemRectMax();
        items.push_back(item);
    }

    ImGuiContext* previous = nullptr;
    ImGuiContext* context = nullptr;
    std::vector<Item> items;
    int frames = 0;
};

} // namespace tork::test

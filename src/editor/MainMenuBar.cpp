#include "editor/MainMenuBar.h"

#include <imgui.h>

#include <algorithm>
#include <iostream>

#include "core/Engine.h"
#include "core/NameTables.h"
#include "editor/DirectoryWindow.h"
#include "editor/EditorActions.h"
#include "editor/EditorGizmo.h"
#include "editor/EditorPayloads.h"
#include "editor/EditorState.h"
#include "editor/FileDialog.h"
#include "editor/GuiProbe.h"
#include "editor/InspectorWindow.h"
#include "editor/PanelState.h"
#include "editor/SceneHierarchy.h"
#include "editor/TileEditor.h"
#include "editor/ViewPointer.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/JsonFile.h"
#include "entity/Transform.h"
#include "game/CurrentScene.h"
#include "game/GameSceneBase.h"
#include "graphics/GameCamera.h"
#include "platform/InputSystem.h"
#include "simulation/Collider.h"
#include "simulation/Lure.h"
#include "simulation/ParticleEmitter.h"

namespace tork {

namespace {

constexpr int KEY_Q = 'Q';
constexpr int KEY_W = 'W';
constexpr int KEY_E = 'E';
constexpr int KEY_R = 'R';

const ImGuiWindowFlags EDITOR_WINDOW_FLAGS =
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus;

bool keyTriggered(int key) {
    const input::InputSystem* input = input::InputSystem::get();
    return input && input->getKeyTrigger(key);
}

// Ends any test run (a level change it asked for included), unloads the level, initialises the
// scene again from levelPath and shows the editor viewport, seen through the camera as it was
// before the test.
void returnToStart(GameSceneBase& scene) {
    EditorState::playState = STOP;
    EditorState::stopLevelPath.clear();
    scene.setPlayOnStart(false);
    scene.setEditorTest(false);
    scene.cancelLevelChange();
    scene.setState(SceneState::START, false);
    if (EditorState::cameraBeforeTest) {
        GameCamera::getInstance()->setPlacement(*EditorState::cameraBeforeTest);
        EditorState::cameraBeforeTest.reset();
    }
}

// The scene has changed level during the test (ENTER, a win, a script's loadScene): what runs is
// not the level the designer edits. Known from the scene's swaps, never from its paths, which
// a Save Scene during the test changes too.
bool levelChangedDuringTest(const GameSceneBase& scene) {
    return !EditorState::stopLevelPath.empty() &&
           scene.getLevelChangeCount() != EditorState::testLevelChanges;
}

// Why the file at path is not a level, in one line that names the command and ends with what it
// leaves undone; empty when it is one. A level holds at least one of its file's top-level members,
// so a settings or save-data file is never taken for an empty level (which the next Quick Save
// would write over it), nor written over as if it were one.
std::string whyNotALevel(const std::string& path, const char* command, const char* outcome) {
    const std::string said = std::string(command) + ": " + path;
    std::string text;
    std::string reason;
    if (!readJsonText(path, text, reason)) return said + ": " + reason + "; " + outcome;
    Json::Value root;
    if (!json::parse(text, root, path)) return said + " is not valid JSON; " + outcome;
    static const char* const LEVEL_MEMBERS[] = {"entities", "ui", "NumberOfBlueprints", "Blueprints"};
    if (root.isObject())
        for (const char* member : LEVEL_MEMBERS)
            if (root.isMember(member)) return std::string();
    return said +
           " is not a level file (it holds none of \"entities\", \"ui\", \"NumberOfBlueprints\", "
           "\"Blueprints\"); " +
           outcome;
}

// Letters typed into a field are text; any other time the keys choose the tool, whichever
// editor window has the focus.
void readToolKeys() {
    if (ImGui::GetIO().WantTextInput) return;
    if (keyTriggered(KEY_Q))
        EditorState::gizmoMode = SELECT;
    else if (keyTriggered(KEY_W))
        EditorState::gizmoMode = MOVE;
    else if (keyTriggered(KEY_E))
        EditorState::gizmoMode = SCALE;
    else if (keyTriggered(KEY_R))
        EditorState::gizmoMode = ROTATE;
}

void drawWindows() {
    // These three follow "Close ALL Window" every frame, so a close box of their own could not
    // close them: they get none.
    if (EditorState::showInspector) drawInspectorWindow(nullptr, EDITOR_WINDOW_FLAGS);
    if (EditorState::showHierarchy) drawSceneHierarchy(nullptr, EDITOR_WINDOW_FLAGS);
    if (EditorState::showDirectory) drawDirectoryWindow(nullptr, EDITOR_WINDOW_FLAGS);
    if (EditorState::showDemo) ImGui::ShowDemoWindow();
    if (EditorState::showTileEditor) drawTileEditor(&EditorState::showTileEditor);
}

void deriveWindowFlags() {
    const bool shown =
        EditorState::showAllWindows && !(EditorState::playState == PLAY && EditorState::fullscreenOnPlay);
    EditorState::showInspector = EditorState::showGameScene = EditorState::showHierarchy =
        EditorState::showDirectory = shown;
}

// A new tile object never starts from what a Tiles panel left in the editor (its painting, its
// "Edit" target): that must never be applied or written into the new object. A painting begun
// here and closed with the window's close box is kept for this opener. The window is the menu's
// from now on, so "Apply" closes it.
void startNewTileObject() {
    if (tileEditorState().fromEntity) clearTileEditor();
    editor::tileEditorOpen = false;
}

void drawFileMenu() {
    if (!ImGui::BeginMenu("File")) {
        editor::probeItem("File");
        return;
    }
    editor::probeItem("File");
    if (ImGui::MenuItem("New Scene")) EditorActions::deferSceneCommand(editorNewScene);
    editor::probeItem("New Scene");
    if (ImGui::MenuItem("Load Scene")) editorLoadScene();
    editor::probeItem("Load Scene");
    if (ImGui::MenuItem("Save Scene")) editorSaveScene();
    editor::probeItem("Save Scene");
    if (ImGui::MenuItem("Quit", "Alt+F4"))
        if (Engine* engine = Engine::get()) engine->quit();
    ImGui::EndMenu();
}

void drawWindowsMenu() {
    if (!ImGui::BeginMenu("Windows")) {
        editor::probeItem("Windows");
        return;
    }
    editor::probeItem("Windows");
    struct Toggle {
        const char* label;
        bool* flag;
    };
    const Toggle toggles[] = {
        {"Inspector Window", &EditorState::showInspector},
        {"Game Scene Window", &EditorState::showGameScene},
        {"Scene Hierachy Window", &EditorState::showHierarchy},
        {"Directory Window", &EditorState::showDirectory},
        {"Create New Tile Object", &EditorState::showTileEditor},
        {"Demo Window", &EditorState::showDemo},
        {"Close ALL Window", &EditorState::showAllWindows},
    };
    for (const Toggle& toggle : toggles) {
        const bool chosen = ImGui::MenuItem(toggle.label, "", toggle.flag, true);
        editor::probeItem(toggle.label);
        if (chosen && toggle.flag == &EditorState::showTileEditor && EditorState::showTileEditor)
            startNewTileObject();
    }
    ImGui::EndMenu();
}

void drawToolButtons() {
    const char* const labels[] = {"SELECT", "MOVE", "SCALE", "ROTATE"};
    int mode = EditorState::gizmoMode;
    for (int i = 0; i < 4; ++i) {
        ImGui::RadioButton(labels[i], &mode, i);
        editor::probeItem(labels[i]);
        ImGui::SameLine();
    }
    EditorState::gizmoMode = static_cast<GizmoMode>(mode);
    ImGui::Checkbox("Snapping", &EditorState::snapping);
    editor::probeItem("Snapping");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(100.0f);
    ImGui::DragInt("##snapStep", &EditorState::snapStep, 1.0f, EditorState::SNAP_STEP_MIN,
                   EditorState::SNAP_STEP_MAX, "%d", ImGuiSliderFlags_AlwaysClamp);
    editor::probeItem("##snapStep");
    // Typing (Ctrl+click) can leave any number in the field; the grid never sees it.
    EditorState::clampSnapStep();
}

void drawPlayControls() {
    const float fontSize = ImGui::GetFontSize();
    const float barHeight = ImGui::GetFrameHeight();
    const ImGuiStyle& style = ImGui::GetStyle();
    // Tight spacing and a "Quick Save" as wide as its label keep the whole bar inside a window
    // of 1280 pixels with "Play" at the middle; on a narrower window "Play" moves left as far as
    // needed for "Fullscreen On Play" to stay on screen.
    const float gap = std::min(style.ItemSpacing.x, 5.0f);
    const float button = 4.0f * fontSize;
    const float quickSave = ImGui::CalcTextSize("Quick Save").x + 2.0f * style.FramePadding.x;
    const float checkBox = barHeight + style.ItemInnerSpacing.x;
    const float rest = 2.0f * button + ImGui::CalcTextSize("Current State: PAUSE").x + quickSave +
                       2.0f * checkBox + ImGui::CalcTextSize("Collider Visible").x +
                       ImGui::CalcTextSize("Fullscreen On Play").x + 5.0f * gap;
    ImGui::SameLine();
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    const float barLeft = ImGui::GetWindowPos().x;
    const float barEnd = barLeft + ImGui::GetWindowContentRegionMax().x;
    const float start = std::min(barLeft + ImGui::GetWindowWidth() * 0.5f, barEnd - rest);
    if (start > cursor.x) ImGui::SetCursorScreenPos(ImVec2(start, cursor.y));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(gap, style.ItemSpacing.y));
    if (ImGui::Button("Play", ImVec2(button, barHeight))) editorPlay();
    editor::probeItem("Play");
    ImGui::SameLine();
    if (ImGui::Button("Stop", ImVec2(button, barHeight))) EditorActions::deferSceneCommand(editorStop);
    editor::probeItem("Stop");
    ImGui::SameLine();
    const auto& names = playStateToName();
    const auto name = names.find(EditorState::playState);
    ImGui::Text("Current State: %s", name == names.end() ? "" : name->second.c_str());
    ImGui::SameLine();
    if (ImGui::Button("Quick Save", ImVec2(quickSave, barHeight))) editorQuickSave();
    editor::probeItem("Quick Save");
    ImGui::SameLine();
    if (ImGui::Checkbox("Collider Visible", &EditorState::colliderVisible))
        if (GameSceneBase* scene = getCurrentScene()) scene->setDebugDraw(EditorState::colliderVisible);
    editor::probeItem("Collider Visible");
    ImGui::SameLine();
    ImGui::Checkbox("Fullscreen On Play", &EditorState::fullscreenOnPlay);
    editor::probeItem("Fullscreen On Play");
    ImGui::PopStyleVar();
}

// Where a dropped prefab lands: the point under the pointer on the plane z = 0 it is placed in,
// through the matrix its copy will be drawn with, in whole units.
Vec3 dropPoint(const std::string& blueprintName) {
    float ndcX = 0.0f;
    float ndcY = 0.0f;
    if (!editor::pointerInViewport(ndcX, ndcY)) return Vec3();
    const factory::EntityFactory* factory = factory::EntityFactory::get();
    const Entity* blueprint = factory ? factory->getBlueprint(blueprintName) : nullptr;
    const Matrix4 drawn =
        blueprint ? editor::drawnMatrixOf(*blueprint) : GameCamera::getInstance()->drawnMatrix();
    Vec3 point;
    if (!editor::viewPointOnPlane(drawn, ndcX, ndcY, 0.0f, point)) return Vec3();
    return editor::wholeUnits(point);
}

void drawPrefabDropZone() {
    if (!ImGui::GetDragDropPayload()) return;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::SetNextWindowBgAlpha(0.0f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;
    if (ImGui::Begin("Game Window", nullptr, flags)) {
        ImGui::InvisibleButton("Prefab_Place", ImGui::GetContentRegionAvail());
        if (ImGui::BeginDragDropTarget()) {
            if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(PREFAB_PAYLOAD)) {
                const std::string blueprint = readPrefabPayload(*payload);
                const Vec3 mouse = dropPoint(blueprint);
                std::cout << mouse.x << ' ' << mouse.y << '\n' << blueprint << std::endl;
                placePrefab(blueprint, mouse.x, mouse.y);
            }
            ImGui::EndDragDropTarget();
        }
    }
    ImGui::End();
}

} // namespace

Entity* placePrefab(const std::string& blueprintName, float x, float y) {
    factory::EntityFactory* factory = factory::EntityFactory::get();
    if (!factory) return nullptr;
    const Entity* blueprint = factory->getBlueprint(blueprintName);
    if (!blueprint) {
        std::cout << "Prefab \"" << blueprintName << "\" no longer exists; nothing placed" << std::endl;
        return nullptr;
    }
    // Placing means putting at the mouse: without a Transform there is no place to put it.
    if (!blueprint->hasComponent<Transform>()) {
        std::cout << "Prefab \"" << blueprintName << "\" has no Transform; nothing placed" << std::endl;
        return nullptr;
    }
    Entity* entity = factory->cloneBlueprint(blueprintName, true);
    if (!entity) return nullptr;
    if (!factory->addToLevel(entity)) return nullptr;
    entity->selected = true;
    EditorState::sceneSelection = true;
    const Vec3 position(x, y, 0.0f);
    Transform* transform = entity->getComponent<Transform>();
    transform->setPosition(position);
    if (Collider* collider = entity->getComponent<Collider>()) {
        collider->update(position);
        collider->update(position, transform->getRotation());
    }
    // The copy's emitter started at the blueprint's place; it starts again where it now is.
    if (ParticleEmitter* emitter = entity->getComponent<ParticleEmitter>()) emitter->initialize();
    if (Lure* lure = entity->getComponent<Lure>()) lure->updatePlaceNum();
    // Exactly as the level file would bring it in, its collider's own layer included, so the
    // snapshot taken at the next Play reads back the same; outside the start state the level's
    // scripts have run, so its script runs now.
    const GameSceneBase* scene = getCurrentScene();
    factory->registerPlaced(entity, scene && scene->getState() != SceneState::START);
    factory->addLevelBlueprint(blueprintName);
    return entity;
}

namespace {

// Play's snapshot of the running level, which Stop reloads.
void takeSnapshot(GameSceneBase& scene) {
    // A resume in another level keeps the snapshot: it holds the designer's level with the edits
    // made before Play, which Stop brings back.
    if (levelChangedDuringTest(scene)) return;
    if (EditorState::stopLevelPath.empty()) EditorState::testLevelChanges = scene.getLevelChangeCount();
    factory::EntityFactory* factory = factory::EntityFactory::get();
    if (factory && factory->saveLevel(factory->getActiveEntities(), SNAPSHOT_PATH)) {
        scene.levelPath = SNAPSHOT_PATH;
    } else {
        // An older snapshot no longer matches the level: Stop reloads the user's file instead.
        if (scene.levelPath == SNAPSHOT_PATH) scene.levelPath = scene.savePath;
        std::cout << "Play: could not write the snapshot " << SNAPSHOT_PATH << "; Stop will reload "
                  << scene.levelPath << std::endl;
    }
    // A level change during the test moves levelPath on; Stop comes back here all the same.
    EditorState::stopLevelPath = scene.levelPath;
    scene.setPlayOnStart(true);
    scene.setEditorTest(true);
}

} // namespace

void editorPlay() {
    GameSceneBase* scene = getCurrentScene();
    if (!scene) return;
    // Only the start of a test: a resume keeps the camera of the test's start, whatever was done
    // with the camera during the pause.
    if (EditorState::playState == STOP)
        EditorState::cameraBeforeTest = GameCamera::getInstance()->getPlacement();
    switch (EditorState::playState) {
    case STOP:
    case PAUSE:
        EditorState::playState = PLAY;
        break;
    case PLAY:
        EditorState::playState = PAUSE;
        break;
    }
    SceneState next = SceneState::PLAY;
    switch (scene->getState()) {
    case SceneState::PLAY:
    case SceneState::GAME_PAUSE:
        next = SceneState::EDITOR_PAUSE;
        break;
    case SceneState::EDITOR_PAUSE:
    case SceneState::START:
        next = SceneState::PLAY;
        break;
    }
    // The snapshot is taken before the level plays: entering PLAY runs the scripts' init, and
    // what that changes (a text, a position, an entity taken from a pool) must not become part of
    // the level that Stop brings back.
    if (EditorState::playState == PLAY) takeSnapshot(*scene);
    scene->setState(next, EditorState::fullscreenOnPlay);
}

void editorStop() {
    GameSceneBase* scene = getCurrentScene();
    if (!scene) return;
    EditorState::gizmoMode = SELECT;
    if (!EditorState::stopLevelPath.empty()) scene->levelPath = EditorState::stopLevelPath;
    returnToStart(*scene);
    scene->stopAllMusic();
}

void editorNewScene() {
    GameSceneBase* scene = getCurrentScene();
    if (!scene) return;
    scene->levelPath = EMPTY_SCENE_PATH;
    scene->savePath = EMPTY_SCENE_PATH;
    returnToStart(*scene);
}

void editorLoadScene() {
    FileDialog::open(
        FileDialog::Mode::Open,
        [](const std::string& path) {
            EditorActions::deferSceneCommand([path] {
                GameSceneBase* scene = getCurrentScene();
                if (!scene) return;
                scene->levelPath = path;
                scene->savePath = path;
                returnToStart(*scene);
            });
            return std::string();
        },
        [](const std::string& path) { return whyNotALevel(path, "Load Scene", "nothing loaded"); });
}

void editorSaveScene() {
    FileDialog::open(
        FileDialog::Mode::Save,
        [](const std::string& path) {
            GameSceneBase* scene = getCurrentScene();
            factory::EntityFactory* factory = factory::EntityFactory::get();
            if (!scene || !factory) return std::string();
            std::string failure;
            // A file that was not written is no file of the level's: the paths stay, so Quick
            // Save goes on writing the level's own file.
            if (!factory->saveLevel(factory->getActiveEntities(), path, &failure))
                return "Save Scene: " + path + ": not written: " + failure;
            // Saved during a test in another level, that level is now the designer's: Quick Save
            // writes it, a resume snapshots it, and Stop brings it back as it was saved.
            if (levelChangedDuringTest(*scene)) {
                EditorState::testLevelChanges = scene->getLevelChangeCount();
                EditorState::stopLevelPath = path;
            }
            scene->levelPath = path;
            scene->savePath = path;
            return std::string();
        },
        // Only a level is written over: a configuration or save data under a level's name is
        // refused before the question whether to replace it.
        [](const std::string& path) {
            return whyNotALevel(path, "Save Scene", "not replaced, nothing written");
        });
}

void editorQuickSave() {
    GameSceneBase* scene = getCurrentScene();
    factory::EntityFactory* factory = factory::EntityFactory::get();
    if (!scene || !factory) return;
    // The new-scene template is never overwritten: the user names the new scene instead.
    if (scene->savePath == EMPTY_SCENE_PATH || scene->savePath.empty()) {
        editorSaveScene();
        return;
    }
    if (levelChangedDuringTest(*scene)) {
        std::cout << "Quick Save: " << scene->levelPath << " is playing, not the level of " << scene->savePath
                  << "; nothing written (Stop brings the level back)" << std::endl;
        return;
    }
    factory->saveLevel(factory->getActiveEntities(), scene->savePath);
}

void drawMainMenuBar() {
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    io.ConfigWindowsResizeFromEdges = true;
    ImGuiStyle& style = ImGui::GetStyle();
    style.Alpha = 1.0f;
    style.WindowRounding = 0.0f;

    drawWindows();
    deriveWindowFlags();
    updateEditorGizmo();
    readToolKeys();

    if (ImGui::BeginMainMenuBar()) {
        drawFileMenu();
        drawWindowsMenu();
        drawToolButtons();
        drawPlayControls();
        ImGui::EndMainMenuBar();
    }
    FileDialog::draw();
    drawPrefabDropZone();
}

} // namespace tork

/*
 * Draws the level's entities as an ImGui tree, with each entity's children nested below it. The
 * user can select a node, mark several with Ctrl, drag one entity onto another to re-parent it,
 * and add an empty entity. drawSceneHierarchy takes the roots (non-transient entities without a
 * parent) from the factory's active list and draws each through drawNode, which recurses through
 * drawHierarchyNode. handleNode reacts to the node just drawn, and the file-wide itemHandled flag
 * lets only the first node that takes a drag, drop or plain click act in a frame. Re-parenting
 * keeps each parent's pointer list and id list in step.
 */
#include "editor/SceneHierarchy.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

#include "editor/EditorPayloads.h"
#include "editor/EditorState.h"
#include "editor/GuiProbe.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/Transform.h"
#include "graphics/Graphics.h"
#include "graphics/QuadMesh.h"
#include "graphics/Renderer.h"

namespace tork {

namespace {

// Set once a node has taken a drag, a drop or a plain click this frame, so later nodes ignore
// input. drawSceneHierarchy clears it at the end of each draw, also when the window is collapsed.
bool itemHandled = false;

// Removes the child from both of its parent's lists and clears its back pointer; only the first
// matching id is erased. A root is left as it is.
void unlinkFromParent(Entity& child) {
    Entity* parent = child.parent;
    if (!parent) return;
    parent->children.erase(std::remove(parent->children.begin(), parent->children.end(), &child),
                           parent->children.end());
    auto id =
        std::find(parent->childIds.begin(), parent->childIds.end(), static_cast<std::int32_t>(child.id));
    if (id != parent->childIds.end()) parent->childIds.erase(id);
    child.parent = nullptr;
}

// Does not unlink first, so callers run unlinkFromParent before it; otherwise the child would be
// listed under two parents.
void linkTo(Entity& child, Entity& parent) {
    child.parent = &parent;
    parent.children.push_back(&child);
    parent.childIds.push_back(static_cast<std::int32_t>(child.id));
}

// Walks up from `of` through its parents. For candidate A and `of` = C, A's grandchild, the walk
// C→B→A hits A and returns true.
bool isAncestorOrSelf(const Entity* candidate, const Entity* of) {
    for (const Entity* e = of; e; e = e->parent)
        if (e == candidate) return true;
    return false;
}

// The box is centred on the transform's x and y and reaches half the quad's size to each side. For
// position (10,5) and a 4×2 quad, the corners are (8,4) and (12,6).
void outlineSelected(Entity& entity) {
    if (!entity.selected) return;
    Renderer* renderer = entity.getComponent<Renderer>();
    const Transform* transform = entity.getComponent<Transform>();
    Graphics* graphics = Graphics::get();
    if (!renderer || !transform || !graphics) return;
    const Vec3 p = transform->getPosition();
    const float halfW = renderer->getQuad()->width * 0.5f;
    const float halfH = renderer->getQuad()->height * 0.5f;
    graphics->addDebugRect(Vector2D::Vector2D(p.x - halfW, p.y - halfH),
                           Vector2D::Vector2D(p.x + halfW, p.y + halfH));
}

// Checks in order: drag source, then drop target, then click. A plain click clears every
// selection, marks this entity and claims the frame. A Ctrl-click only toggles this entity and
// leaves itemHandled unset, so several entities can be marked.
void handleNode(Entity& entity, bool open) {
    if (itemHandled) return;
    if (ImGui::BeginDragDropSource()) {
        offerEntityPayload(entity);
        ImGui::Text("%s", entity.name.c_str());
        ImGui::EndDragDropSource();
        itemHandled = true;
        return;
    }
    if (ImGui::BeginDragDropTarget()) {
        if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(ENTITY_PAYLOAD)) {
            if (Entity* dragged = readEntityPayload(*payload)) {
                // open tells reparentEntity whether this node's tree is showing, so a drop on the
                // dragged entity's own open parent moves it up one level.
                reparentEntity(dragged, &entity, open);
                dragged->selected = false;
                entity.selected = false;
            }
            itemHandled = true;
        }
        ImGui::EndDragDropTarget();
        if (itemHandled) return;
    }
    if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
        if (ImGui::GetIO().KeyCtrl) {
            entity.selected = !entity.selected;
        } else {
            EditorState::clearSelection();
            entity.selected = true;
            itemHandled = true;
        }
    }
}

// Leaf nodes are bullets that push no tree level, so TreePop follows only an open node with
// children. Root nodes with children allow item overlap.
void drawNode(Entity& entity, const std::string& label, bool root) {
    ImGuiTreeNodeFlags flags = 0;
    const bool hasChildren = !entity.children.empty();
    if (!hasChildren) {
        flags |= ImGuiTreeNodeFlags_Bullet | ImGuiTreeNodeFlags_NoTreePushOnOpen;
    } else {
        flags |= ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_OpenOnDoubleClick;
        if (root) flags |= ImGuiTreeNodeFlags_AllowItemOverlap;
    }
    if (entity.selected) flags |= ImGuiTreeNodeFlags_Selected;
    // Keyed by the entity's address; treeIsOpen reads the open state under the same key.
    const bool open = ImGui::TreeNodeEx(&entity, flags, "%s", label.c_str());
    editor::probeItem(label.c_str());
    handleNode(entity, open && hasChildren);
    if (open && hasChildren) {
        drawHierarchyNode(&entity);
        ImGui::TreePop();
    }
}

// Whether the node of this root shows its children: what its tree node will read when drawn
// in the current window (keyed by the entity's address, as drawNode keys it).
bool treeIsOpen(const Entity& entity) {
    if (entity.children.empty()) return false;
    return ImGui::GetStateStorage()->GetInt(ImGui::GetID(&entity), 0) != 0;
}

// For example "3 - Player". Roots are numbered by their place in the active list, and children by
// their place among their siblings.
std::string nodeLabel(std::size_t index, const Entity& entity) {
    return std::to_string(index) + " - " + entity.name;
}

// Clears the selection first, so the new entity, with a Transform at the origin and scale 1, is
// the only one marked.
void addEmptyGameObject() {
    factory::EntityFactory* factory = factory::EntityFactory::get();
    if (!factory) return;
    EditorState::clearSelection();
    Entity* entity = memory::create<Entity>(true, false);
    if (!entity) {
        std::cout << "No room for a new game object" << std::endl;
        return;
    }
    entity->selected = true;
    entity->addComponent(allocateComponent<Transform>(entity, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f));
    entity->id = factory->takeId();
    // The entity keeps this name through every save, snapshot and Stop, and its line in the list
    // is never blank.
    entity->name = tork::factory::EntityFactory::defaultName(entity->id);
    factory->addToLevel(entity);
}

} // namespace

bool reparentEntity(Entity* child, Entity* target, bool targetOpen) {
    if (!child || !target) return false;
    // Also refuses a child dropped on itself, since the walk starts at the target.
    if (isAncestorOrSelf(child, target)) {
        std::cout << "Cannot make \"" << child->name << "\" a child of "
                  << (child == target ? "itself" : "one of its own descendants") << std::endl;
        return false;
    }
    // On a closed parent this branch is skipped, and the child is unlinked and linked again under
    // the same parent, which moves it to the end of the list.
    if (targetOpen && child->parent == target) {
        // Dropped on its own open parent: one level up.
        Entity* grandparent = target->parent;
        unlinkFromParent(*child);
        // When the parent is a root, the child becomes a root itself.
        if (grandparent) linkTo(*child, *grandparent);
        return true;
    }
    unlinkFromParent(*child);
    linkTo(*child, *target);
    return true;
}

void drawHierarchyNode(Entity* entity) {
    if (!entity) return;
    ImGui::Indent(10.0f);
    // A copy: a drop handled in this walk may change the list.
    const std::vector<Entity*> children = entity->children;
    for (std::size_t k = 0; k < children.size(); ++k) {
        Entity* child = children[k];
        // Null and transient children are skipped but keep their index, so each label still
        // matches the child's position in the list.
        if (!child || child->transient) continue;
        drawNode(*child, nodeLabel(k, *child), false);
    }
    ImGui::Unindent(10.0f);
}

void drawSceneHierarchy(bool* open, ImGuiWindowFlags flags) {
    // The default place of a first start; where the designer has put the window since is kept in
    // imgui.ini and wins.
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x, viewport->Pos.y + 17.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(viewport->Size.x / 6.0f, viewport->Size.y * 2.0f / 3.0f),
                             ImGuiCond_FirstUseEver);
    if (!ImGui::Begin("Scene Hierarchy Window", open, flags)) {
        ImGui::End();
        itemHandled = false;
        return;
    }
    if (ImGui::Button("Add Empty Game Object", ImVec2(ImGui::GetContentRegionAvail().x, 0.0f)))
        addEmptyGameObject();
    editor::probeItem("Add Empty Game Object");
    ImGui::Separator();
    ImGui::BeginChild("Scene", ImVec2(0.0f, 0.0f), false, ImGuiWindowFlags_AlwaysVerticalScrollbar);
    if (const factory::EntityFactory* factory = factory::EntityFactory::get()) {
        const std::vector<Entity*> entities = factory->getActiveEntities();
        // Outlines for every marked entity, also those scrolled out of the list.
        for (Entity* entity : entities)
            if (entity && !entity->transient) outlineSelected(*entity);
        // Holds indices into entities rather than pointers, so a root's label shows its place in
        // the active list.
        std::vector<std::size_t> roots;
        roots.reserve(entities.size());
        for (std::size_t i = 0; i < entities.size(); ++i)
            if (entities[i] && !entities[i]->transient && !entities[i]->parent) roots.push_back(i);
        // A long level goes through the clipper, which takes every row to be as tall as the
        // first: only runs of one-line roots are clipped; a root whose tree is open is drawn
        // whole between them, so every entity can be scrolled to whatever is open.
        std::size_t r = 0;
        while (r < roots.size()) {
            Entity& first = *entities[roots[r]];
            if (treeIsOpen(first)) {
                drawNode(first, nodeLabel(roots[r], first), true);
                ++r;
                continue;
            }
            // Gathers the run of closed roots that follows. For roots closed, closed, open,
            // closed, this gives a clipped run of two, the open root drawn whole, and then a run
            // of one.
            std::size_t end = r + 1;
            while (end < roots.size() && !treeIsOpen(*entities[roots[end]]))
                ++end;
            ImGuiListClipper clipper;
            clipper.Begin(static_cast<int>(end - r));
            while (clipper.Step())
                for (int k = clipper.DisplayStart; k < clipper.DisplayEnd; ++k) {
                    const std::size_t index = roots[r + static_cast<std::size_t>(k)];
                    drawNode(*entities[index], nodeLabel(index, *entities[index]), true);
                }
            r = end;
        }
    }
    ImGui::EndChild();
    ImGui::End();
    // Cleared after each full draw, so the next frame's first input is taken afresh.
    itemHandled = false;
}

} // namespace tork

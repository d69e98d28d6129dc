/*
 * Records each watched component's full form on construction, and finish compares it with the form
 * after the panels have run. Only components that are still present and have changed fields count.
 * Their changed fields are matched against what lostOnReload says the entry cannot keep for those
 * components. Clearing prefabName ends the watch, so a second finish returns at once.
 */
#include "editor/InstanceEditCheck.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "entity/BlueprintLookup.h"
#include "entity/Component.h"
#include "entity/Entity.h"
#include "entity/InstanceForm.h"

namespace tork::editor {

InstanceEditCheck::InstanceEditCheck(Entity& entity, const Component* only) : entity(entity) {
    // A blueprint entity, or a prefab name that no loaded blueprint answers to, leaves nothing to
    // watch.
    watching = !entity.isBlueprint && !entity.prefabName.empty() && findBlueprint(entity.prefabName);
    if (!watching) return;
    // When only is set, just that component's form is kept, so finish compares no other.
    for (const auto& [type, component] : entity.getComponents())
        if (component && (!only || component == only))
            before.emplace_back(type, InstanceForm::fullForm(entity, *component));
}

void InstanceEditCheck::finish() {
    if (!watching || entity.prefabName.empty()) return;
    std::vector<InstanceForm::Field> changed;
    std::vector<std::type_index> edited;
    const Entity::ComponentMap components = entity.getComponents();
    for (const auto& [type, form] : before) {
        const auto now = components.find(type);
        if (now == components.end() || !now->second) continue; // removed: not a value edit
        const std::vector<InstanceForm::Field> fields =
            InstanceForm::changedFields(form, InstanceForm::fullForm(entity, *now->second));
        if (fields.empty()) continue;
        edited.push_back(type);
        changed.insert(changed.end(), fields.begin(), fields.end());
    }
    if (changed.empty()) return;
    // Only what this edit changed decides: a value the entry already could not say (named when
    // the level was loaded) does not turn every later edit into a conversion.
    std::vector<InstanceForm::Field> lost;
    for (const InstanceForm::Field& field : InstanceForm::lostOnReload(entity, edited)) {
        const bool wasEdited = std::any_of(changed.begin(), changed.end(), [&](const InstanceForm::Field& c) {
            // A lost field with an empty member stands for its whole component, so any changed
            // field of that component matches it.
            return c.component == field.component && (field.member.empty() || c.member == field.member);
        });
        if (wasEdited) lost.push_back(field);
    }
    if (lost.empty()) return;
    std::cout << "\"" << entity.name << "\" is no longer an instance of \"" << entity.prefabName
              << "\": its level entry cannot keep " << InstanceForm::describe(lost) << std::endl;
    entity.prefabName.clear();
}

} // namespace tork::editor

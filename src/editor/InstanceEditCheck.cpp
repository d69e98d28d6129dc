#include "editor/InstanceEditCheck.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "entity/BlueprintLookup.h"
#include "entity/Entity.h"
#include "entity/InstanceForm.h"

namespace tork::editor {

InstanceEditCheck::InstanceEditCheck(Entity& entity) : entity(entity) {
    watching = !entity.isBlueprint && !entity.prefabName.empty() && findBlueprint(entity.prefabName);
    if (watching) before = InstanceForm::fullForm(entity);
}

void InstanceEditCheck::finish() {
    if (!watching || entity.prefabName.empty()) return;
    const std::vector<InstanceForm::Field> changed =
        InstanceForm::changedFields(before, InstanceForm::fullForm(entity));
    if (changed.empty()) return;
    // Only what this edit changed decides: a value the entry already could not say (named when
    // the level was loaded) does not turn every later edit into a conversion.
    std::vector<InstanceForm::Field> lost;
    for (const InstanceForm::Field& field : InstanceForm::lostOnReload(entity)) {
        const bool edited = std::any_of(changed.begin(), changed.end(), [&](const InstanceForm::Field& c) {
            return c.component == field.component && (field.member.empty() || c.member == field.member);
        });
        if (edited) lost.push_back(field);
    }
    if (lost.empty()) return;
    std::cout << "\"" << entity.name << "\" is no longer an instance of \"" << entity.prefabName
              << "\": its level entry cannot keep " << InstanceForm::describe(lost) << std::endl;
    entity.prefabName.clear();
}

} // namespace tork::editor

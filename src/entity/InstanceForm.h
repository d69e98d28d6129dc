// What a prefab instance's level entry can and cannot say. An instance is written as its
// blueprint's name plus component objects, but reading it back takes only some of their values
// (the rest stay the blueprint's). These helpers find the values such an entry holds and a load
// would drop, so that the loader can name them and the editor can write the entity whole instead.
#pragma once

#include <string>
#include <vector>

#include <json/json.h>

namespace tork {

class Entity;

class InstanceForm {
public:
    // One value of a component object: the component's key and the member's name; a member
    // name left empty stands for the whole object (a list, or a component written as null).
    struct Field {
        std::string component;
        std::string member;
        bool operator==(const Field& other) const {
            return component == other.component && member == other.member;
        }
    };

    // Every component of the entity written whole, as for an entity without a blueprint.
    static Json::Value fullForm(Entity& entity);

    // The values of an instance's entry that the instance read from it does not hold because
    // it kept its blueprint's: compared with what the components write, numbers as the floats
    // they are kept in. Only members that the writers write, of components that the blueprint
    // has, are judged; a value that the reader changed itself (a clamp, which it reports) is not
    // the blueprint's and is left out.
    static std::vector<Field> unreadValues(const Json::Value& entry, Entity& entity);

    // The values that the entity's instance entry would lose in a save followed by a load,
    // whether its writer leaves them out or the reader skips them: the entry is written and read
    // back onto a private copy of the blueprint, which joins no system, and the two full forms
    // are compared. Components the blueprint lacks are read whole, so only the blueprint's own
    // are judged. None for an entity that is no instance or whose blueprint is not loaded.
    static std::vector<Field> lostOnReload(Entity& entity);

    // The members whose values differ between two full forms of one entity; components that
    // only one of them has are left out.
    static std::vector<Field> changedFields(const Json::Value& before, const Json::Value& after);

    // The fields as one list for a message: "AIComponent" "stateDelay", "GooComponent" ...
    static std::string describe(const std::vector<Field>& fields);
};

} // namespace tork

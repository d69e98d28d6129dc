// What a prefab instance's level entry can and cannot say. An instance is written as its
// blueprint's name plus component objects, but reading it back takes only some of their values
// (the rest stay the blueprint's). These helpers find the values such an entry holds and a load
// would drop, so that the loader can name them and the editor can write the entity whole instead.
#pragma once

#include <cstddef>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <json/json.h>

namespace tork {

class Component;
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

    // What unreadValues keeps over one level load: each blueprint's full form, written once for
    // all its instances, and what the entries of its instances were found to drop, apart from
    // their places. Keep one only while no blueprint changes and the entries compared live.
    class LoadCache {
    private:
        friend class InstanceForm;
        static constexpr std::size_t ENTRIES_KEPT = 8; // kinds of entry per blueprint
        struct Entry {
            const Json::Value* entry;
            std::vector<Field> unread;
        };
        struct Blueprint {
            Json::Value form;
            std::vector<Entry> entries;
        };
        Blueprint& of(Entity& blueprint);
        std::unordered_map<const Entity*, Blueprint> blueprints;
    };

    // The values of an instance's entry that the instance read from it does not hold because
    // it kept its blueprint's: compared with what the components write, numbers as the floats
    // they are kept in. Only members that the writers write, of components that the blueprint
    // has, are judged; a value that the reader changed itself (a clamp, which it reports) is not
    // the blueprint's and is left out.
    static std::vector<Field> unreadValues(const Json::Value& entry, Entity& entity, LoadCache& cache);

    // One component written whole, as fullForm writes it: an object holding its key.
    static Json::Value fullForm(Entity& entity, const Component& component);

    // The values of the edited components (by type) that the entity's instance entry would lose
    // in a save followed by a load, whether its writer leaves them out or the reader skips them:
    // the entry is written and read back onto a private copy of the blueprint, which joins no
    // system, and the full forms of the edited components are compared. The copy holds the
    // blueprint's edited components and those an instance's entry is read into; the others play
    // no part in the round trip (and copying tiles would build a tile entity per tile).
    // Components the blueprint lacks are read whole, so only the blueprint's own are judged.
    // None for an entity that is no instance or whose blueprint is not loaded.
    static std::vector<Field> lostOnReload(Entity& entity, const std::vector<std::type_index>& edited);

    // The members whose values differ between two full forms of one entity; components that
    // only one of them has are left out.
    static std::vector<Field> changedFields(const Json::Value& before, const Json::Value& after);

    // The fields as one list for a message: "AIComponent" "stateDelay", "GooComponent" ...
    static std::string describe(const std::vector<Field>& fields);

private:
    // unreadValues for the entry's place (place true) or for its other components.
    static void compareWithInstance(const Json::Value& entry, Entity& entity, const Entity& blueprint,
                                    const Json::Value& original, bool place, std::vector<Field>& unread);
};

} // namespace tork

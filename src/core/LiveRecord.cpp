#include "core/LiveRecord.h"

#include <vector>

namespace tork {

namespace {

struct Registry {
    std::vector<std::uint32_t> generations; // per slot: the generation of its current object
    std::vector<std::uint32_t> freeSlots;
    std::uint32_t live = 0;
};

// Never destroyed: objects with static storage may outlive any registry that static destruction
// could take down.
Registry& registry() {
    static Registry* const instance = new Registry;
    return *instance;
}

} // namespace

bool LiveRecord::isAlive(LiveId id) {
    if (!id.tracked()) return true;
    const Registry& r = registry();
    return id.slot < r.generations.size() && r.generations[id.slot] == id.generation;
}

std::uint32_t LiveRecord::liveCount() {
    return registry().live;
}

LiveId LiveRecord::acquire() {
    Registry& r = registry();
    ++r.live;
    if (r.freeSlots.empty()) {
        r.generations.push_back(1);
        return {static_cast<std::uint32_t>(r.generations.size() - 1), 1};
    }
    const std::uint32_t slot = r.freeSlots.back();
    r.freeSlots.pop_back();
    return {slot, r.generations[slot]};
}

// The slot's generation moves on, so every id of the old object stops matching; 0 is skipped
// when it wraps.
void LiveRecord::retire(LiveId id) {
    Registry& r = registry();
    if (id.slot >= r.generations.size() || r.generations[id.slot] != id.generation) return;
    std::uint32_t& generation = r.generations[id.slot];
    if (++generation == 0) generation = 1;
    r.freeSlots.push_back(id.slot);
    --r.live;
}

} // namespace tork

// Liveness of engine objects that scripts can hold: each such object carries a LiveRecord, a
// (slot, generation) pair registered when the object is built and retired when it is destroyed.
// A handle that kept the pair can ask whether its object still exists without touching it, as
// Box2D's ids do. Depends on nothing; used on the main thread only.
#pragma once

#include <cstdint>

namespace tork {

// What a handle keeps of an object. Generation 0 is never given out: an empty LiveId stands for
// an object whose lifetime nobody tracks.
struct LiveId {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;

    bool tracked() const { return generation != 0; }
};

class LiveRecord {
public:
    LiveRecord() : id(acquire()) {}
    // A copy is another object: it gets a record of its own.
    LiveRecord(const LiveRecord&) : id(acquire()) {}
    LiveRecord& operator=(const LiveRecord&) { return *this; }
    ~LiveRecord() { retire(id); }

    LiveId get() const { return id; }

    // True while the object that was given id has not been destroyed. An untracked id is alive.
    static bool isAlive(LiveId id);
    // Records in use, for tests that look for leaks.
    static std::uint32_t liveCount();

private:
    static LiveId acquire();
    static void retire(LiveId id);

    LiveId id;
};

} // namespace tork

// The keyboard and mouse buttons as one 256-byte snapshot indexed by Windows virtual-key codes,
// bit 0x80 set while down, which is the form the input system keeps its frames in.
#pragma once

namespace tork {
namespace platform {

constexpr int KEY_SNAPSHOT_SIZE = 256;
constexpr unsigned char KEY_DOWN = 0x80;

// Pure mapping from SDL's scancode state array (scancodeCount entries, non-zero = down) and its
// mouse button mask to the snapshot. Codes no mapped key is down for are 0.
void buildKeySnapshot(const unsigned char* scancodeState, int scancodeCount, unsigned int mouseButtons,
                      unsigned char out[KEY_SNAPSHOT_SIZE]);

// The snapshot of the state SDL saw at its last event pump.
void readKeySnapshot(unsigned char out[KEY_SNAPSHOT_SIZE]);

} // namespace platform
} // namespace tork

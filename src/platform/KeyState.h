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

// A press seen by the event pump (a key's SDL scancode, or an SDL mouse button number). The state
// is only polled once a frame, so a key pressed and released between two polls would otherwise
// never be seen down; the next snapshot shows a noted press as down, even when it was let go.
void notePressedScancode(int scancode);
void notePressedButton(int button);

// Marks every press noted since the last call as down in out, then forgets them.
void addNotedPresses(unsigned char out[KEY_SNAPSHOT_SIZE]);

// The snapshot of the state SDL saw at its last event pump, with the presses noted since the
// last snapshot.
void readKeySnapshot(unsigned char out[KEY_SNAPSHOT_SIZE]);

} // namespace platform
} // namespace tork

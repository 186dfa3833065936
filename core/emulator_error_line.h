#pragma once

#include <string_view>

namespace quillfen {

// Whether a line of the emulator's output reports the error that ended it, as opposed to its
// running log: DOSBox-X's fatal "E_Exit: …" (every SDL failure at its start among them), DOSBox
// 0.74's "Exit to error: …", SDL's own "ERROR: …" and "CRITICAL: …", Xlib's "X Error of failed
// request: …" and "XIO: …". Never DOSBox-X's "LOG: …" lines, which name errors that it goes on
// from, nor the sound library's complaints that every start without a sound card prints.
bool reportsAnError(std::string_view line);

}  // namespace quillfen

#pragma once

// DOSBox-X's own binds, which a mapper file that the launcher writes keeps where DOSBox-X would.

#include <string_view>

namespace quillfen {

// What DOSBox-X binds when it reads no mapper file, as its mapper saves it ("[SDL2]", then one
// line per event: its name and each bind in double quotes), one line each.
std::string_view dosboxXDefaultMapperLines();

}  // namespace quillfen

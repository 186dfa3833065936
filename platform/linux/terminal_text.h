#pragma once

// The launcher's UTF-8 texts as the user's terminal shows them.

#include <string>
#include <string_view>

namespace quillfen::linux_platform {

// UTF-8 text in the charset of the user's locale, as a terminal in that locale shows it: without
// the window's bidirectional marks, and a letter that the charset lacks as the locale
// transliterates it (’ as '), "?" only where it cannot. Text that is not UTF-8 (a file name's own
// bytes) goes out as it is. Call it after setlocale.
std::string inTerminalCharset(std::string_view utf8);

}  // namespace quillfen::linux_platform

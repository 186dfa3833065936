#pragma once

#include <string>

namespace quillfen::testing {

// What a window manager does when the user clicks a window's close button: a WM_DELETE_WINDOW
// message to each top-level window with this title. Answers whether one was found.
bool closeWindowsTitled(const std::string& title);
// How many top-level windows with this title are mapped on the display.
int mappedWindowsTitled(const std::string& title);

}  // namespace quillfen::testing

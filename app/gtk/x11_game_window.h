// awaitGameWindow: the wait, before GTK starts, for the game's window to be on the X11 screen.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace quillfen::gtk {

// How a wait for the game's window ended.
enum class GameWindowWait {
  shown,       // the window is on the screen at its size
  notRunning,  // `running` answered false: nothing is to come
  timedOut,    // the limit passed first
  unwatched,   // the X11 display could not be watched
};

// Before the toolkit starts, on the main thread: runs GLib's default main context (the main
// queue's blocks run meanwhile) until a top-level window of process `pid`, or of the window
// class `windowClass`, has been mapped on the X11 display and then taken its size (DOSBox-X maps
// its window early, at a size of its own, and sizes it as the game starts), `running` (asked
// before each turn) answers false or `limit` has passed.
GameWindowWait awaitGameWindow(pid_t pid, const std::string& windowClass,
                               std::chrono::milliseconds limit,
                               const std::function<bool()>& running);

}  // namespace quillfen::gtk

#pragma once

// The rendering that the launcher picks for its own window before GTK starts.

namespace quillfen::linux_platform {

// Picks GTK's software renderer (cairo) for the launcher's own window unless the user has chosen
// one with GSK_RENDERER, and then keeps GDK from setting up OpenGL when it opens the display
// (GTK `gtkMajor`.`gtkMinor` running): nothing of the launcher draws with it. For one small
// window that stays idle while the game plays it starts sooner and needs far less memory than
// the GL renderer. It changes this process's environment: call it first in main, before any
// thread exists and before GTK starts, and give the emulator the environment copied before it.
void preferSoftwareRenderer(unsigned gtkMajor, unsigned gtkMinor);

}  // namespace quillfen::linux_platform

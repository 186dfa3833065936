// ImmediateButton: a push button that acts as soon as it is activated.
#pragma once

#include <gtkmm.h>

#include "app/gtk/gtk_internals.h"

namespace quillfen::gtk {

// A push button that emits `clicked` as soon as it is activated: by its key binding (Space,
// Enter), its mnemonic or an accessibility client's action. GTK's own button shows its press
// for 250 ms first and only then emits `clicked`, so a player on the keyboard or with a screen
// reader would wait that long for every Play and Stop. A mouse click is GTK's as ever.
class ImmediateButton : public internals::ActivatesAtOnce, public Gtk::Button {
 public:
  explicit ImmediateButton(const Glib::ustring& label);
};

}  // namespace quillfen::gtk

#pragma once

#include <glibmm/extraclassinit.h>
#include <gtkmm.h>

namespace quillfen::gtk {

// The class hook that makes a button act when it is activated, not a press animation later.
class ActivatesAtOnce : public Glib::ExtraClassInit {
 protected:
  ActivatesAtOnce();

 private:
  static void classInit(void* buttonClass, void* data);
};

// A push button that emits `clicked` as soon as it is activated: by its key binding (Space,
// Enter), its mnemonic or an accessibility client's action. GTK's own button shows its press
// for 250 ms first and only then emits `clicked`, so a player on the keyboard or with a screen
// reader would wait that long for every Play and Stop. A mouse click is GTK's as ever.
class ImmediateButton : public ActivatesAtOnce, public Gtk::Button {
 public:
  explicit ImmediateButton(const Glib::ustring& label);
};

}  // namespace quillfen::gtk

// What the shell reaches past gtkmm's public interface for, all in one place: the parts of
// GtkDropDown that GTK keeps private, and GtkButton's activation. Checked on GTK 4.8.3 (Debian
// 12, `pkg-config --modversion gtk4`); the UI tests fail when a GTK update moves these parts.
#pragma once

#include <glibmm/extraclassinit.h>
#include <gtk/gtk.h>

namespace quillfen::gtk::internals {

// The parts of a drop-down that its public interface does not give, found in one walk of its
// widget tree; each null when GTK no longer builds it so.
struct DropDownParts {
  // The inner toggle button, which takes the focus and opens the pop-up.
  GtkWidget* button = nullptr;
  // The pop-up, and the list inside it that the user picks rows from.
  GtkWidget* popover = nullptr;
  GtkWidget* list = nullptr;
  // Inside the button: the stack of the chosen row and the "(None)" label, and the arrow.
  GtkWidget* pages = nullptr;
  GtkWidget* arrow = nullptr;
};
DropDownParts dropDownParts(GtkDropDown* dropDown);

// Runs `picked` with `data` after the list in the pop-up has activated a row (which the drop-down
// takes first): on the main thread, for every pick, also of the row that is selected already.
using PickHandler = void (*)(GtkListView* list, guint row, gpointer data);
void afterEveryPick(GtkWidget* list, PickHandler picked, gpointer data);
// Whether the main thread is inside that list's activation of a row now.
bool insideListActivation(GtkWidget* list);

// The class hook that makes a button emit `clicked` as soon as it is activated, not a press
// animation later: GtkButton's `activate` class handler is the one that waits.
class ActivatesAtOnce : public Glib::ExtraClassInit {
 protected:
  ActivatesAtOnce();

 private:
  static void classInit(void* buttonClass, void* data);
};

}  // namespace quillfen::gtk::internals

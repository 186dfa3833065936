/*
 * Builds a labelled button with its own GType.
 */
#include "app/gtk/immediate_button.h"

namespace quillfen::gtk {

// Without this type name, the class hook would not run.
ImmediateButton::ImmediateButton(const Glib::ustring& label)
    : Glib::ObjectBase("QuillfenImmediateButton"), Gtk::Button(label) {}

}  // namespace quillfen::gtk

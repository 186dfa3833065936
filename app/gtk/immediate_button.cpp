#include "app/gtk/immediate_button.h"

namespace quillfen::gtk {

namespace {

// On the main thread, from the activation's signal emission.
void clickNow(GtkButton* button) {
  g_signal_emit_by_name(button, "clicked");
}

}  // namespace

ActivatesAtOnce::ActivatesAtOnce() : Glib::ExtraClassInit(&ActivatesAtOnce::classInit) {}

void ActivatesAtOnce::classInit(void* buttonClass, void*) {
  // `activate` is GtkButton's activation signal; its class handler is the one that waits.
  GTK_BUTTON_CLASS(buttonClass)->activate = &clickNow;
}

ImmediateButton::ImmediateButton(const Glib::ustring& label)
    : Glib::ObjectBase("QuillfenImmediateButton"), Gtk::Button(label) {}

}  // namespace quillfen::gtk

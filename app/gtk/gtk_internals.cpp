#include "app/gtk/gtk_internals.h"

#include <string_view>

namespace quillfen::gtk::internals {

namespace {

// The first of each part, depth first, those of the button only inside it.
void collectParts(GtkWidget* widget, bool insideButton, DropDownParts& parts) {
  if (parts.button == nullptr && GTK_IS_TOGGLE_BUTTON(widget)) {
    parts.button = widget;
    insideButton = true;
  } else if (parts.popover == nullptr && GTK_IS_POPOVER(widget)) {
    parts.popover = widget;
  } else if (parts.list == nullptr && GTK_IS_LIST_VIEW(widget)) {
    parts.list = widget;
  } else if (insideButton && parts.pages == nullptr && GTK_IS_STACK(widget)) {
    parts.pages = widget;
  } else if (insideButton && parts.arrow == nullptr &&
             std::string_view(gtk_widget_get_css_name(widget)) == "arrow") {
    // GTK's own part with no public type: known by its CSS node's name.
    parts.arrow = widget;
  }
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
       child = gtk_widget_get_next_sibling(child)) {
    collectParts(child, insideButton, parts);
  }
}

// On the main thread, from the activation's signal emission.
void clickNow(GtkButton* button) {
  g_signal_emit_by_name(button, "clicked");
}

}  // namespace

DropDownParts dropDownParts(GtkDropDown* dropDown) {
  DropDownParts parts;
  collectParts(GTK_WIDGET(dropDown), false, parts);
  return parts;
}

void afterEveryPick(GtkWidget* list, PickHandler picked, gpointer data) {
  g_signal_connect_after(list, "activate", G_CALLBACK(picked), data);
}

bool insideListActivation(GtkWidget* list) {
  if (list == nullptr) {
    return false;
  }
  const GSignalInvocationHint* hint = g_signal_get_invocation_hint(list);
  return hint != nullptr && hint->signal_id == g_signal_lookup("activate", GTK_TYPE_LIST_VIEW);
}

ActivatesAtOnce::ActivatesAtOnce() : Glib::ExtraClassInit(&ActivatesAtOnce::classInit) {}

void ActivatesAtOnce::classInit(void* buttonClass, void*) {
  GTK_BUTTON_CLASS(buttonClass)->activate = &clickNow;
}

}  // namespace quillfen::gtk::internals

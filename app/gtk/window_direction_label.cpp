#include "app/gtk/window_direction_label.h"

namespace quillfen::gtk {

void WindowDirectionLabel::followWidgetDirection() const {
  // GTK sets the widget's direction as its Pango context's base direction, which a layout uses
  // for every paragraph once it stops guessing from the first strong letter. GtkLabel makes a
  // new layout whenever its text or style changes, so this runs before each use of it; setting
  // the value that a layout already has changes nothing.
  PangoLayout* layout = gtk_label_get_layout(const_cast<GtkLabel*>(gobj()));
  if (layout != nullptr) {
    pango_layout_set_auto_dir(layout, FALSE);
  }
}

void WindowDirectionLabel::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum,
                                         int& natural, int& minimumBaseline,
                                         int& naturalBaseline) const {
  followWidgetDirection();
  Gtk::Label::measure_vfunc(orientation, forSize, minimum, natural, minimumBaseline,
                            naturalBaseline);
}

void WindowDirectionLabel::size_allocate_vfunc(int width, int height, int baseline) {
  followWidgetDirection();
  Gtk::Label::size_allocate_vfunc(width, height, baseline);
}

void WindowDirectionLabel::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  followWidgetDirection();
  Gtk::Label::snapshot_vfunc(snapshot);
}

}  // namespace quillfen::gtk

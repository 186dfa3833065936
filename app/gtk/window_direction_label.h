// WindowDirectionLabel: a GTK label that reads in the window's direction.
#pragma once

#include <gtkmm.h>

namespace quillfen::gtk {

// A label whose paragraphs read in the widget's direction (the window's, the locale's), not in
// that of their first letter: Pango's default would lay out a Hebrew sentence that begins with
// "DOSBox" or "Quillfen" left to right, its full stop and ellipsis on the wrong side. It follows
// the widget when its direction changes. Main thread only, as every widget.
class WindowDirectionLabel final : public Gtk::Label {
 public:
  WindowDirectionLabel() = default;
  explicit WindowDirectionLabel(const Glib::ustring& text) : Gtk::Label(text) {}

 protected:
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                     int& minimumBaseline, int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

 private:
  void followWidgetDirection() const;
};

}  // namespace quillfen::gtk

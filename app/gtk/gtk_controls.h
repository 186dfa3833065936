// The launcher window's status line (GtkStatusLine, in its StatusArea) and size chooser
// (GtkSizeChooser): the GTK widgets behind the controller's StatusLine and SizeChooser.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

#include "core/controller/shell_interfaces.h"

namespace quillfen::gtk {

// The status line's area: as tall as its label needs, up to kStatusLines lines of its text, and
// scrolled beyond that, so that a long status (a failure with a long path) never pushes the
// controls off the screen. Then the keyboard can reach it and scroll it.
class StatusArea final : public Gtk::ScrolledWindow {
 public:
  // Room for a failure with a 200-byte path at twice the default text size, and a window that
  // still fits a 1080-pixel screen then.
  static constexpr int kStatusLines = 16;

  explicit StatusArea(Gtk::Label& label);

 protected:
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                     int& minimumBaseline, int& naturalBaseline) const override;

 private:
  Gtk::Label& label_;
};

// The status line: a label that wraps, so that a long text is shown on more lines, in an area
// that scrolls past a bounded height, read in the window's direction; assistive technology gets
// the whole text as its name. It may be made, and given its text, before GTK has started; its
// widgets are made when first asked for.
class GtkStatusLine final : public StatusLine {
 public:
  void setText(std::string_view text) override;
  Gtk::Label& widget();
  // What the window places: the label in its scrolled area.
  StatusArea& area();

 private:
  std::string text_;
  std::unique_ptr<Gtk::Label> label_;
  // Holds label_ as its child, so it goes first.
  std::unique_ptr<StatusArea> area_;
};

// The size chooser: a drop-down over a string list. Every pick of the user's runs its action once,
// also a pick of the row that is already selected (the drop-down itself reports only changes).
// Filling and selecting from code never runs it. It may be made before GTK has started; its
// widgets are made when it is first used.
class GtkSizeChooser final : public SizeChooser {
 public:
  GtkSizeChooser() = default;
  GtkSizeChooser(const GtkSizeChooser&) = delete;
  GtkSizeChooser& operator=(const GtkSizeChooser&) = delete;
  void addItem(std::string_view title) override;
  void selectItem(std::int64_t index) override;
  std::int64_t selectedIndex() const override;

  // Runs on the main thread when the user picks an item.
  void setAction(std::function<void()> action);
  Gtk::DropDown& widget() { return built(); }
  // The drop-down's inner button, which takes the focus.
  GtkWidget* focusButton() {
    built();
    return button_;
  }

 private:
  Gtk::DropDown& built();
  void userPicked();
  // Tells assistive technology the selected size, as the combo box's value.
  void describeSelection();

  Glib::RefPtr<Gtk::StringList> items_;
  std::unique_ptr<Gtk::DropDown> dropDown_;
  std::function<void()> action_;
  bool changingFromCode_ = false;
  // The list in the drop-down's pop-up and its inner button; owned by the drop-down.
  GtkWidget* list_ = nullptr;
  GtkWidget* button_ = nullptr;
};

}  // namespace quillfen::gtk

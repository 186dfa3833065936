#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

#include "core/shell_interfaces.h"

namespace quillfen::gtk {

// The status line: a label that wraps, so that a long text is shown whole on more lines. It may
// be made, and given its text, before GTK has started; the label is made when first asked for.
class GtkStatusLine final : public StatusLine {
 public:
  void setText(std::string_view text) override;
  Gtk::Label& widget();

 private:
  std::string text_;
  std::unique_ptr<Gtk::Label> label_;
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
  // The list inside the drop-down's pop-up, whose rows the user picks from.
  GtkWidget* popupList() {
    built();
    return list_;
  }
  // The drop-down's inner button, which takes the focus.
  GtkWidget* focusButton() {
    built();
    return button_;
  }
  // What assistive technology calls the chooser: its caption's text.
  void setAccessibleName(const Glib::ustring& name);

 private:
  Gtk::DropDown& built();
  void userPicked();
  // Tells assistive technology the selected size.
  void describeSelection();
  bool insideListActivation() const;

  Glib::RefPtr<Gtk::StringList> items_;
  std::unique_ptr<Gtk::DropDown> dropDown_;
  std::function<void()> action_;
  bool changingFromCode_ = false;
  // The list in the drop-down's pop-up and its inner button; owned by the drop-down.
  GtkWidget* list_ = nullptr;
  GtkWidget* button_ = nullptr;
};

}  // namespace quillfen::gtk

#include "app/gtk/gtk_controls.h"

namespace quillfen::gtk {

GtkStatusLine::GtkStatusLine() {
  label_.set_xalign(0.0F);
  label_.set_single_line_mode(true);
  label_.set_ellipsize(Pango::EllipsizeMode::END);
}

void GtkStatusLine::setText(std::string_view text) {
  const Glib::ustring value{std::string(text)};
  label_.set_text(value);
  label_.set_tooltip_text(value);
}

GtkSizeChooser::GtkSizeChooser() : items_(Gtk::StringList::create({})), dropDown_(items_) {
  dropDown_.property_selected().signal_changed().connect([this] {
    if (!changingFromCode_ && action_) {
      action_();
    }
  });
}

void GtkSizeChooser::addItem(std::string_view title) {
  // The drop-down selects its first item by itself when the list fills.
  changingFromCode_ = true;
  items_->append(Glib::ustring{std::string(title)});
  changingFromCode_ = false;
}

void GtkSizeChooser::selectItem(std::int64_t index) {
  changingFromCode_ = true;
  const bool valid = index >= 0 && index < static_cast<std::int64_t>(items_->get_n_items());
  dropDown_.set_selected(valid ? static_cast<guint>(index) : GTK_INVALID_LIST_POSITION);
  changingFromCode_ = false;
}

std::int64_t GtkSizeChooser::selectedIndex() const {
  const guint selected = dropDown_.get_selected();
  return selected == GTK_INVALID_LIST_POSITION ? -1 : static_cast<std::int64_t>(selected);
}

void GtkSizeChooser::setAction(std::function<void()> action) {
  action_ = std::move(action);
}

}  // namespace quillfen::gtk

#include "app/gtk/gtk_controls.h"

#include <algorithm>
#include <memory>

#include "app/gtk/gtk_internals.h"
#include "app/gtk/window_direction_label.h"
#include "core/base/status_text.h"

namespace quillfen::gtk {

StatusArea::StatusArea(Gtk::Label& label) : label_(label) {
  set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  set_has_frame(false);
  set_child(label_);
  // Only a status that runs past the bound makes the area a stop of the keyboard, where Page Up
  // and Page Down scroll it; a screen reader there hears the status.
  // (A scrolled window takes the focus for itself when it is asked to, focusable or not: only
  // can-focus keeps it out of the chain.)
  // The area itself stays nameless: the status is the label's name alone, which a reader meets
  // once.
  set_focusable(false);
  set_can_focus(false);
  // Never drawn (no horizontal scrolling), so not met either.
  if (auto* across = get_hscrollbar()) {
    gtk_accessible_update_state(GTK_ACCESSIBLE(across->gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE,
                                -1);
  }
  // On the main thread, whenever the area is laid out anew.
  get_vadjustment()->signal_changed().connect([this] {
    const auto scroll = get_vadjustment();
    const bool overflows = scroll->get_upper() > scroll->get_page_size() + 0.5;
    if (get_focusable() != overflows) {
      set_focusable(overflows);
      set_can_focus(overflows);
    }
  });
}

void StatusArea::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum,
                               int& natural, int& minimumBaseline, int& naturalBaseline) const {
  Gtk::ScrolledWindow::measure_vfunc(orientation, forSize, minimum, natural, minimumBaseline,
                                     naturalBaseline);
  if (orientation != Gtk::Orientation::VERTICAL) {
    return;
  }
  // At the width that the window's row gives it: its whole text's height there, or the bound.
  int needed = 0, ignored = 0;
  label_.measure(Gtk::Orientation::VERTICAL, forSize, needed, ignored, ignored, ignored);
  int lineWidth = 0, lineHeight = 0;
  label_.create_pango_layout("X")->get_pixel_size(lineWidth, lineHeight);
  minimum = natural = std::min(needed, kStatusLines * lineHeight);
  minimumBaseline = naturalBaseline = -1;
}

Gtk::Label& GtkStatusLine::widget() {
  if (label_) {
    return *label_;
  }
  label_ = std::make_unique<WindowDirectionLabel>();
  Gtk::Label& label = *label_;
  // A status region for assistive technology, whose name follows the text: every change is a
  // name-change event that a screen reader can announce (GTK 4.8 has no announcement of its own).
  g_object_set(label.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_STATUS, nullptr);
  label.set_xalign(0.0F);
  label.set_yalign(0.0F);
  label.set_valign(Gtk::Align::START);
  // Every word of every status shows, a failure's reason too: a long text takes more lines (and
  // the window grows, up to the area's bound), a path breaks after its folders (the window's
  // translator marks them), and a name too long for a line between its letters.
  label.set_wrap(true);
  label.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  // A word cut at the line's end keeps its letters only: Pango's hyphen there would read as part
  // of a file name ("dosbox-" and "x.conf").
  const std::unique_ptr<PangoAttrList, decltype(&pango_attr_list_unref)> attributes(
      pango_attr_list_new(), &pango_attr_list_unref);
  pango_attr_list_insert(attributes.get(), pango_attr_insert_hyphens_new(FALSE));
  gtk_label_set_attributes(label.gobj(), attributes.get());
  setText(std::string(text_));
  return label;
}

StatusArea& GtkStatusLine::area() {
  if (!area_) {
    area_ = std::make_unique<StatusArea>(widget());
  }
  return *area_;
}

void GtkStatusLine::setText(std::string_view text) {
  // GTK takes UTF-8 only, and its accessibility bus aborts the launcher on anything else: the
  // last guard for whatever bytes a text holds.
  const std::unique_ptr<gchar, decltype(&g_free)> valid(
      g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())), &g_free);
  text_ = valid.get();
  if (!label_) {
    return;
  }
  label_->set_text(Glib::ustring{text_});
  // Spoken, not drawn: without the isolates that order a right-to-left text.
  gtk_accessible_update_property(GTK_ACCESSIBLE(label_->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 cleanedReason(text_).c_str(), -1);
}

namespace {

constexpr int kTitleArrowGap = 6;

// The rows: each a label with its title, in the button and in the pop-up.
Glib::RefPtr<Gtk::ListItemFactory> rowFactory() {
  auto factory = Gtk::SignalListItemFactory::create();
  // Both on the main thread, as the list makes and fills its rows.
  factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* label = Gtk::make_managed<WindowDirectionLabel>();
    label->set_xalign(0.0F);
    // In the button, the drop-down's arrow follows the title at once: at twice the text size
    // "480" touched it. The end is the arrow's side in either direction.
    label->set_margin_end(kTitleArrowGap);
    item->set_child(*label);
  });
  factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* label = dynamic_cast<Gtk::Label*>(item->get_child());
    const auto row = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
    if (label == nullptr || !row) {
      return;
    }
    const Glib::ustring title = row->get_string();
    // The row reads in the window's direction; its title is isolated in it, so that one of
    // digits and signs keeps its own order ("4× — 2560 × 1920", never "1920 × 2560 — ×4" in a
    // right-to-left row) and one of words ("Fullscreen" in the user's language) its letters'.
    label->set_text("\u2068" + title + "\u2069");
    // Screen readers name a row by its title; the row is the label's parent, the list's item.
    for (GtkWidget* named :
         {GTK_WIDGET(label->gobj()), gtk_widget_get_parent(GTK_WIDGET(label->gobj()))}) {
      if (named != nullptr) {
        gtk_accessible_update_property(GTK_ACCESSIBLE(named), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                       title.c_str(), -1);
      }
    }
  });
  return factory;
}

// The drop-down's inner button as the one combo box that a screen reader meets.
void announceAsComboBox(const internals::DropDownParts& parts) {
  g_object_set(parts.button, "accessible-role", GTK_ACCESSIBLE_ROLE_COMBO_BOX, nullptr);
  gtk_accessible_update_property(GTK_ACCESSIBLE(parts.button), GTK_ACCESSIBLE_PROPERTY_HAS_POPUP,
                                 TRUE, -1);
  // Inside it a reader meets the chosen row only: not the "(None)" that the drop-down keeps
  // for no selection, nor its arrow.
  if (parts.pages != nullptr) {
    for (GtkWidget* page = gtk_widget_get_first_child(parts.pages); page != nullptr;
         page = gtk_widget_get_next_sibling(page)) {
      if (GTK_IS_LABEL(page)) {
        gtk_accessible_update_state(GTK_ACCESSIBLE(page), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
      }
    }
  }
  if (parts.arrow != nullptr) {
    gtk_accessible_update_state(GTK_ACCESSIBLE(parts.arrow), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  }
}

}  // namespace

Gtk::DropDown& GtkSizeChooser::built() {
  if (dropDown_) {
    return *dropDown_;
  }
  items_ = Gtk::StringList::create({});
  dropDown_ = std::make_unique<Gtk::DropDown>(items_);
  Gtk::DropDown& dropDown = *dropDown_;
  // One combo box for assistive technology, the inner button below, which has the focus: the
  // drop-down around it is only its frame.
  g_object_set(dropDown.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr);
  dropDown.set_factory(rowFactory());
  // The list inside the drop-down's pop-up, whose rows the user picks from, and the drop-down's
  // inner button, which has the focus: a screen reader must meet a chooser named by its caption
  // with the selected size, not a nameless toggle button. Its role can still be set while nothing
  // has asked for its accessible yet.
  const internals::DropDownParts parts = internals::dropDownParts(dropDown.gobj());
  list_ = parts.list;
  button_ = parts.button;
  if (button_ != nullptr) {
    announceAsComboBox(parts);
  }
  // On the main thread, for both signals. A pick from the list first lets the drop-down take the
  // row, which reports a change only when the row differs, and then reaches the list's handler
  // below, which acts for every pick; a change that comes some other way acts here.
  dropDown.property_selected().signal_changed().connect([this] {
    describeSelection();
    if (!changingFromCode_ && !internals::insideListActivation(list_)) {
      userPicked();
    }
  });
  if (list_ != nullptr) {
    internals::afterEveryPick(
        list_,
        [](GtkListView*, guint, gpointer chooser) {
          static_cast<GtkSizeChooser*>(chooser)->userPicked();
        },
        this);
  }
  return dropDown;
}

void GtkSizeChooser::describeSelection() {
  if (button_ == nullptr) {
    return;
  }
  const guint selected = dropDown_->get_selected();
  const auto row = selected == GTK_INVALID_LIST_POSITION
                       ? nullptr
                       : std::dynamic_pointer_cast<Gtk::StringObject>(items_->get_object(selected));
  const std::string title = row ? std::string(row->get_string()) : std::string();
  // Its value, as a reader announces it after the caption (the row inside says the same).
  gtk_accessible_update_property(GTK_ACCESSIBLE(button_), GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT,
                                 title.c_str(), -1);
}

void GtkSizeChooser::userPicked() {
  if (action_) {
    action_();
  }
}

void GtkSizeChooser::addItem(std::string_view title) {
  built();
  // The drop-down selects its first item by itself when the list fills.
  changingFromCode_ = true;
  items_->append(Glib::ustring{std::string(title)});
  changingFromCode_ = false;
}

void GtkSizeChooser::selectItem(std::int64_t index) {
  built();
  changingFromCode_ = true;
  const bool valid = index >= 0 && index < static_cast<std::int64_t>(items_->get_n_items());
  dropDown_->set_selected(valid ? static_cast<guint>(index) : GTK_INVALID_LIST_POSITION);
  changingFromCode_ = false;
}

std::int64_t GtkSizeChooser::selectedIndex() const {
  if (!dropDown_) {
    return -1;
  }
  const guint selected = dropDown_->get_selected();
  return selected == GTK_INVALID_LIST_POSITION ? -1 : static_cast<std::int64_t>(selected);
}

void GtkSizeChooser::setAction(std::function<void()> action) {
  action_ = std::move(action);
}

}  // namespace quillfen::gtk

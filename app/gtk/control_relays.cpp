/*
 * Values are stored before they are forwarded, so that attach can replay them into a widget that
 * arrives late; the target is borrowed and must outlive its attachment.
 */
#include "app/gtk/control_relays.h"

namespace quillfen::gtk {

void RelayedStatusLine::setText(std::string_view text) {
  text_ = text;
  if (target_) {
    target_->setText(text_);
  }
}

void RelayedStatusLine::attach(StatusLine& target) {
  target_ = &target;
  target_->setText(text_);
}

void RelayedStatusLine::detach() {
  target_ = nullptr;
}

void RelayedSizeChooser::addItem(std::string_view title) {
  items_.emplace_back(title);
  if (target_) {
    target_->addItem(title);
  }
}

void RelayedSizeChooser::selectItem(std::int64_t index) {
  selected_ = index;
  if (target_) {
    target_->selectItem(index);
  }
}

std::int64_t RelayedSizeChooser::selectedIndex() const {
  // The player picks in the widget.
  return target_ ? target_->selectedIndex() : selected_;
}

void RelayedSizeChooser::attach(SizeChooser& target) {
  target_ = &target;
  // Items go before the selection, whose index counts them.
  for (const auto& item : items_) {
    target_->addItem(item);
  }
  // At -1 nothing was chosen, and the target keeps its own selection.
  if (selected_ >= 0) {
    target_->selectItem(selected_);
  }
}

void RelayedSizeChooser::detach() {
  if (target_) {
    // The player's picks don't update selected_: after selectItem(0) and a pick of row 2, this
    // read keeps the 2.
    selected_ = target_->selectedIndex();
  }
  target_ = nullptr;
}

}  // namespace quillfen::gtk

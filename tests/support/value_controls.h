#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/controller/shell_interfaces.h"

namespace quillfen::testing {

// The status line as a list of every text it was given, shared with the test so that it can be
// read also after the controller is gone.
class ValueStatusLine final : public StatusLine {
 public:
  explicit ValueStatusLine(std::shared_ptr<std::vector<std::string>> texts)
      : texts_(std::move(texts)) {}
  void setText(std::string_view text) override { texts_->emplace_back(text); }

 private:
  std::shared_ptr<std::vector<std::string>> texts_;
};

// The chooser as plain values: its items and its selected index, which the test sets as a user
// would before it sends the chooser's action.
struct ChooserState {
  std::vector<std::string> items;
  std::int64_t selected = -1;
};

class ValueSizeChooser final : public SizeChooser {
 public:
  explicit ValueSizeChooser(std::shared_ptr<ChooserState> state) : state_(std::move(state)) {}
  void addItem(std::string_view title) override { state_->items.emplace_back(title); }
  void selectItem(std::int64_t index) override {
    const bool valid = index >= 0 && index < static_cast<std::int64_t>(state_->items.size());
    state_->selected = valid ? index : -1;
  }
  std::int64_t selectedIndex() const override { return state_->selected; }

 private:
  std::shared_ptr<ChooserState> state_;
};

// A window that is never on a screen, as a shell hands it in.
class ValueWindow final : public WindowView {
 public:
  void show() override {}
  std::optional<PixelSize> workArea() override { return std::nullopt; }
  void showEngineNote(std::string_view /*text*/) override {}
};

}  // namespace quillfen::testing

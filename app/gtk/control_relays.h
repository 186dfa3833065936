// RelayedStatusLine and RelayedSizeChooser: the controls that the controller talks to before the
// toolkit's widgets are there, and through which it talks to them after.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/controller/shell_interfaces.h"

namespace quillfen::gtk {

// The status line and the size chooser that the controller talks to from before the toolkit is
// loaded: they keep what they are told, and once the shell's widgets are attached they hand it
// over and pass everything on to them, until they are detached again. Main thread only.

class RelayedStatusLine final : public StatusLine {
 public:
  void setText(std::string_view text) override;
  // `target` gets the text at once; the relay keeps no reference once detached.
  void attach(StatusLine& target);
  void detach();

 private:
  friend struct ShellTestPeer;

  std::string text_;
  StatusLine* target_ = nullptr;
};

class RelayedSizeChooser final : public SizeChooser {
 public:
  void addItem(std::string_view title) override;
  void selectItem(std::int64_t index) override;
  std::int64_t selectedIndex() const override;
  // `target` gets the items and the selection at once; its selection stays once detached.
  void attach(SizeChooser& target);
  void detach();

 private:
  friend struct ShellTestPeer;

  std::vector<std::string> items_;
  std::int64_t selected_ = -1;
  SizeChooser* target_ = nullptr;
};

}  // namespace quillfen::gtk

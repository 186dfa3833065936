// breakableAtFolders and WindowTextTranslator: where a file name in the window's texts may break.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/base/platform_services.h"

namespace quillfen::gtk {

// `path`, a file name as a text shows it, with the line breaks that a label may make inside it
// limited to one after each folder separator (but the root's): a zero-width space after a "/"
// offers one where Pango would make none (before a dot or a digit), and a word joiner takes away
// each other one that Pango would make (after a hyphen, a space, "!" or "?", between ideographs),
// so that no line ends in "dosbox-" as if that were the whole name. A name longer than the line
// still breaks inside, as the label's last resort. Text that is not valid UTF-8 comes back as it
// is.
std::string breakableAtFolders(std::string_view path);

// The words of the window's texts: `inner`'s, with every file name breakable only after its
// folder separators. The marks are invisible; what assistive technology is told leaves them out
// (the status line cleans its text as it does of the isolates). Only for the window: a log or the
// terminal gets the file names as they are.
class WindowTextTranslator final : public Translator {
 public:
  explicit WindowTextTranslator(std::shared_ptr<const Translator> inner);

  std::string_view translate(const char* id) const override;
  std::string displayFileName(std::string_view fileName) const override;

 private:
  std::shared_ptr<const Translator> inner_;
};

}  // namespace quillfen::gtk

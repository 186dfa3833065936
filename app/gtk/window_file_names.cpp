#include "app/gtk/window_file_names.h"

#include <pango/pango.h>

#include <vector>

namespace quillfen::gtk {

namespace {

constexpr std::string_view kZeroWidthSpace = "\u200b";
constexpr std::string_view kWordJoiner = "\u2060";

}  // namespace

std::string breakableAtFolders(std::string_view path) {
  const auto size = static_cast<gssize>(path.size());
  if (!g_utf8_validate(path.data(), size, nullptr)) {
    return std::string(path);
  }
  const auto characters = static_cast<int>(g_utf8_strlen(path.data(), size));
  // Where Pango's line breaking, as the label uses it, may end a line: before each character.
  std::vector<PangoLogAttr> breaks(static_cast<std::size_t>(characters) + 1);
  pango_get_log_attrs(path.data(), static_cast<int>(size), -1, pango_language_get_default(),
                      breaks.data(), characters + 1);
  std::string marked;
  marked.reserve(path.size() * 2);
  const char* at = path.data();
  for (int i = 0; i < characters; ++i) {
    const char* next = g_utf8_next_char(at);
    // The edges are the sentence's: a break before the path, or after it, stays as it is. The
    // root's "/" begins the path, no folder ends there: a line that ended in it would read as a
    // sentence's slash.
    if (i > 0) {
      const bool afterSeparator = at[-1] == '/' && !(i == 1 && path.front() == '/');
      if (afterSeparator && !breaks[static_cast<std::size_t>(i)].is_line_break) {
        marked += kZeroWidthSpace;
      } else if (!afterSeparator && breaks[static_cast<std::size_t>(i)].is_line_break) {
        marked += kWordJoiner;
      }
    }
    marked.append(at, next);
    at = next;
  }
  return marked;
}

WindowTextTranslator::WindowTextTranslator(std::shared_ptr<const Translator> inner)
    : inner_(inner ? std::move(inner)
                   : std::shared_ptr<const Translator>(std::shared_ptr<const Translator>(),
                                                       &untranslated())) {}

std::string_view WindowTextTranslator::translate(const char* id) const {
  return inner_->translate(id);
}

std::string WindowTextTranslator::displayFileName(std::string_view fileName) const {
  return breakableAtFolders(inner_->displayFileName(fileName));
}

}  // namespace quillfen::gtk

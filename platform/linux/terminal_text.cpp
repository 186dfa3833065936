#include "platform/linux/terminal_text.h"

#include <glib.h>

#include <memory>

namespace quillfen::linux_platform {

std::string inTerminalCharset(std::string_view utf8) {
  const char* charset = nullptr;
  if (g_get_charset(&charset) || charset == nullptr) {
    return std::string(utf8);
  }
  gsize written = 0;
  const std::unique_ptr<gchar, decltype(&g_free)> converted(
      g_convert_with_fallback(utf8.data(), static_cast<gssize>(utf8.size()), charset, "UTF-8", "?",
                              nullptr, &written, nullptr),
      &g_free);
  if (!converted) {
    return std::string(utf8);
  }
  return std::string(converted.get(), written);
}

}  // namespace quillfen::linux_platform

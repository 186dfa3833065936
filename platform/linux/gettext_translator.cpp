#include "platform/linux/gettext_translator.h"

#include <glib.h>
#include <libintl.h>

namespace quillfen::linux_platform {

GettextTranslator::GettextTranslator(std::string domain, const std::filesystem::path& localeFolder)
    : domain_(std::move(domain)) {
  bindtextdomain(domain_.c_str(), localeFolder.c_str());
  // The texts go to GTK and to the status line as UTF-8, whatever the locale's own encoding.
  bind_textdomain_codeset(domain_.c_str(), "UTF-8");
}

std::string_view GettextTranslator::translate(const char* id) const {
  return g_dgettext(domain_.c_str(), id);
}

}  // namespace quillfen::linux_platform

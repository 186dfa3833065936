#include "platform/linux/gettext_translator.h"

#include <glib.h>
#include <libintl.h>

#include <memory>
#include <string>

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

std::string GettextTranslator::displayFileName(std::string_view fileName) const {
  // A file name holds no NUL; one cut off at a NUL is shown as far as it goes.
  const std::string name(fileName.substr(0, fileName.find('\0')));
  const std::unique_ptr<gchar, decltype(&g_free)> shown(g_filename_display_name(name.c_str()),
                                                        &g_free);
  return shown ? std::string(shown.get()) : Translator::displayFileName(fileName);
}

}  // namespace quillfen::linux_platform

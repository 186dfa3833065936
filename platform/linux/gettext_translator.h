#pragma once

// The launcher's texts in the user's language through gettext (Translator on Linux).

#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/platform_services.h"
#include "core/base/product.h"

namespace quillfen::linux_platform {

// The launcher's catalogue domain, the package's name: <locale folder>/<language>/LC_MESSAGES/
// <package>.mo (quillfen.mo). Each product installs the one catalogue under its own name, so two
// side by side share no file.
inline constexpr const char* kTextDomain = product::kPackage;

// GLib's gettext: the catalogues of `domain` under `localeFolder`, in the language that the
// user's locale names (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG), once setlocale has read it.
// A text without a translation there, or a language without a catalogue, stays in English.
// A domain's folder is bound for the whole process: one translator per domain.
class GettextTranslator final : public Translator {
 public:
  GettextTranslator(std::string domain, const std::filesystem::path& localeFolder);

  std::string_view translate(const char* id) const override;
  // GLib's display name: the file name in the encoding that G_FILENAME_ENCODING names (UTF-8
  // unless set), made UTF-8, with U+FFFD for what cannot be.
  std::string displayFileName(std::string_view fileName) const override;

 private:
  std::string domain_;
};

}  // namespace quillfen::linux_platform

#include "core/base/error.h"

#include <string>

namespace quillfen {

std::string describe(const Error& error, const Translator& translator) {
  std::string what = error.wording.in(translator);
  if (error.systemReason.empty()) {
    return what;
  }
  // TRANSLATORS: what failed, then the system's reason, as in "Cannot write /x: Disk full".
  return Message("{what}: {reason}")
      .with("what", std::move(what))
      .withSystemWording("reason", error.systemReason)
      .in(translator);
}

}  // namespace quillfen

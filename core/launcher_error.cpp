/*
 * Builds errors of two kinds: the launcher's own, with a fixed text picked by code, and system
 * errors, whose text is the caller's wording followed by the system's reason for an errno value.
 * Each kind has its own domain, so equal numbers in the two stay distinct.
 */
#include "core/launcher_error.h"

#include <cstring>
#include <string>

namespace quillfen {

namespace {

std::string_view descriptionOf(LauncherErrorCode code) {
  switch (code) {
    case LauncherErrorCode::missingResources:
      return "Missing Resources";
    case LauncherErrorCode::missingEngine:
      return "Missing Engine/dosbox-x";
    case LauncherErrorCode::missingStartFile:
      return "Missing Resources/dos/QLF.BAT";
    case LauncherErrorCode::unsupportedPath:
      return "A game or support folder path holds a line break or a double quote, which DOSBox "
             "cannot read";
    case LauncherErrorCode::noPlainPath:
      return "A game or support folder path has letters that DOSBox cannot read, and no private "
             "folder could be made for a link to it";
  }
  return "Unknown launcher error";
}

}  // namespace

Error launcherError(LauncherErrorCode code) {
  return Error{std::string(kLauncherErrorDomain), static_cast<long>(code),
               std::string(descriptionOf(code))};
}

Error systemError(int errnum, std::string_view what) {
  // strerror_r is thread-safe, unlike strerror; glibc and the BSDs give it different forms.
  char buffer[256] = "Unknown error";
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
  // This form may return a string of its own and leave the buffer untouched, so only the returned
  // pointer counts.
  const char* reason = strerror_r(errnum, buffer, sizeof buffer);
#else
  const char* reason = strerror_r(errnum, buffer, sizeof buffer) == 0 ? buffer : "Unknown error";
#endif
  // The reason may point into the local buffer, so its text is copied before the function returns.
  std::string description(what);
  description += ": ";
  description += reason;
  return Error{std::string(kPosixErrorDomain), errnum, std::move(description)};
}

}  // namespace quillfen

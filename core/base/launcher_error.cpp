#include "core/base/launcher_error.h"

#include <string>

#include "core/base/system_reason.h"

namespace quillfen {

namespace {

Message wordingOf(LauncherErrorCode code) {
  switch (code) {
    case LauncherErrorCode::missingResources:
      // TRANSLATORS: "Resources" is the name of the launcher's resource folder.
      return Message("Missing Resources");
    case LauncherErrorCode::missingEngine:
      // TRANSLATORS: "Engine/dosbox-x" is the emulator's path in the resource folder.
      return Message("Missing Engine/dosbox-x");
    case LauncherErrorCode::missingStartFile:
      // TRANSLATORS: "Resources/dos/QLF.BAT" is the game's start file in the resource folder.
      return Message("Missing Resources/dos/QLF.BAT");
    case LauncherErrorCode::unsupportedPath:
      return Message(
          // TRANSLATORS: the game folder holds the game's files; the support folder is the
          // launcher's own folder for the player's saves and settings.
          "A game or support folder path holds a line break or a double quote, which DOSBox "
          "cannot read");
    case LauncherErrorCode::noPlainPath:
      return Message(
          // TRANSLATORS: the game folder holds the game's files; the support folder is the
          // launcher's own folder for the player's saves and settings. The link is made in a
          // private folder with a plain name that DOSBox can read.
          "A game or support folder path has letters that DOSBox cannot read, and no private "
          "folder could be made for a link to it");
    case LauncherErrorCode::foreignSupportFolder:
      return Message(
          // TRANSLATORS: {path} is the launcher's own folder for the game's saves and settings.
          "The support folder {path} belongs to another user or others may write to it, so "
          "DOSBox is not started from it");
    case LauncherErrorCode::unendedEmulator:
      return Message(
          // TRANSLATORS: {path} is the launcher's own folder for the game's saves and settings.
          "Another DOSBox still runs on the support folder {path} and cannot be ended, so no "
          "second one is started");
    case LauncherErrorCode::exposedSupportFolder:
      return Message(
          // TRANSLATORS: {path} is the launcher's own folder for the game's saves and settings;
          // {folder} is a folder on its way.
          "The support folder {path} is inside {folder}, in which another user may rename or "
          "replace entries, so DOSBox is not started from it");
    case LauncherErrorCode::foreignLogFolder:
      return Message(
          // TRANSLATORS: {path} is the folder in which the launcher keeps the emulator's log.
          "The log folder {path} belongs to another user or others may write to it");
    case LauncherErrorCode::startFileNotRestored:
      return Message(
          // TRANSLATORS: {path} is the player's own QLF.BAT on drive C, which would run instead
          // of the game's; every start moves it into {folder}, a folder beside drive C.
          "Cannot move {path} aside into {folder}");
  }
  return Message("Unknown launcher error");
}

class LauncherCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "quillfen"; }
  // A code alone knows no path: where the error's wording names one, its sentence here says
  // which folder in words. Only logs and tests read these, in English.
  std::string message(int code) const override {
    switch (static_cast<LauncherErrorCode>(code)) {
      case LauncherErrorCode::foreignSupportFolder:
        return "The support folder belongs to another user or others may write to it, so DOSBox "
               "is not started from it";
      case LauncherErrorCode::unendedEmulator:
        return "Another DOSBox still runs on the support folder and cannot be ended, so no second "
               "one is started";
      case LauncherErrorCode::exposedSupportFolder:
        return "The support folder is inside a folder in which another user may rename or "
               "replace entries, so DOSBox is not started from it";
      case LauncherErrorCode::foreignLogFolder:
        return "The log folder belongs to another user or others may write to it";
      case LauncherErrorCode::startFileNotRestored:
        return "The player's own QLF.BAT on drive C, or the record of its deletion, cannot be "
               "moved aside or removed, so the game's own cannot start";
      default:
        return wordingOf(static_cast<LauncherErrorCode>(code)).in(untranslated());
    }
  }
};

}  // namespace

const std::error_category& launcherCategory() {
  static const LauncherCategory category;
  return category;
}

std::error_code make_error_code(LauncherErrorCode code) {
  return {static_cast<int>(code), launcherCategory()};
}

Error launcherError(LauncherErrorCode code) {
  return Error{code, wordingOf(code)};
}

Error launcherError(LauncherErrorCode code, std::string fileName) {
  Error error = launcherError(code);
  error.wording.withFileName("path", std::move(fileName));
  return error;
}

Error systemError(int errnum, Message what) {
  return Error{std::error_code(errnum, std::generic_category()), std::move(what),
               systemErrorReason(errnum)};
}

}  // namespace quillfen

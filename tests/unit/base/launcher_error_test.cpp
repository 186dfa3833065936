// The launcher's own error codes: what each says alone (its category's message, which logs and
// tests read) and as an Error that names its folder.
#include "core/base/launcher_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <system_error>

namespace quillfen {
namespace {

constexpr LauncherErrorCode kPathCodes[] = {
    LauncherErrorCode::foreignSupportFolder, LauncherErrorCode::unendedEmulator,
    LauncherErrorCode::exposedSupportFolder, LauncherErrorCode::foreignLogFolder,
    LauncherErrorCode::startFileNotRestored};

// A code alone has no path to put in: its message is a whole sentence with no slot left in it,
// and for a code that names no path it is the error's own description.
TEST(LauncherError, EveryCodesMessageIsASentenceWithoutASlot) {
  for (int value = 1; value <= 10; ++value) {
    const auto code = static_cast<LauncherErrorCode>(value);
    const std::string message = make_error_code(code).message();
    SCOPED_TRACE(message);
    EXPECT_EQ(make_error_code(code).category().name(), std::string("quillfen"));
    EXPECT_GT(message.size(), 10u);
    EXPECT_EQ(message.find_first_of("{}"), std::string::npos);
    if (std::find(std::begin(kPathCodes), std::end(kPathCodes), code) == std::end(kPathCodes)) {
      EXPECT_EQ(message, launcherError(code).description());
    }
  }
  EXPECT_EQ(make_error_code(LauncherErrorCode::foreignSupportFolder).message(),
            "The support folder belongs to another user or others may write to it, so DOSBox is "
            "not started from it");
  EXPECT_EQ(std::error_code(99, launcherCategory()).message(), "Unknown launcher error");
}

TEST(LauncherError, AnErrorAboutAFolderNamesIt) {
  const Error foreign = launcherError(LauncherErrorCode::foreignSupportFolder, "/home/ren/{x}");
  EXPECT_EQ(foreign.code, LauncherErrorCode::foreignSupportFolder);
  EXPECT_EQ(foreign.description(),
            "The support folder /home/ren/{x} belongs to another user or others may write to it, "
            "so DOSBox is not started from it");
  const Error unended = launcherError(LauncherErrorCode::unendedEmulator, "/s");
  EXPECT_EQ(unended.description(),
            "Another DOSBox still runs on the support folder /s and cannot be ended, so no second "
            "one is started");
}

}  // namespace
}  // namespace quillfen

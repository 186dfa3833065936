// How a missing or unusable part of the install is named, in both layouts: a files layout names
// the path looked at, a bundle the part by its own name.
#include "core/places/install_errors.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillfen {
namespace {

namespace fs = std::filesystem;

// Builds the same error once per layout from the same path, then compares code and text. The space
// in the folder name shows that paths go into the text as they are, without quotes or escapes.
TEST(InstallErrors, EachLayoutNamesTheMissingPartItsOwnWay) {
  const fs::path share = "/usr/share/quill fen";
  const struct {
    const char* name;
    std::function<Error(InstallLayout)> make;
    LauncherErrorCode code;
    std::string files;
    std::string bundle;
  } cases[] = {
      {"no resources",
       [&](InstallLayout layout) {
         // Here the resource folder itself is the missing part, so a bundle has no path below it
         // to show and says just "Resources".
         return missingFileError(LauncherErrorCode::missingResources, share, layout);
       },
       LauncherErrorCode::missingResources, "Missing /usr/share/quill fen", "Missing Resources"},
      {"no engine",
       [&](InstallLayout layout) {
         return missingFileError(LauncherErrorCode::missingEngine, share / "Engine" / "dosbox-x",
                                 layout);
       },
       LauncherErrorCode::missingEngine, "Missing /usr/share/quill fen/Engine/dosbox-x",
       "Missing Engine/dosbox-x"},
      {"no QLF.BAT",
       [&](InstallLayout layout) {
         // In a bundle this part is named from Resources down, while the engine above is named
         // from Engine down, without the Resources prefix.
         return missingFileError(LauncherErrorCode::missingStartFile, share / "dos" / "QLF.BAT",
                                 layout);
       },
       LauncherErrorCode::missingStartFile, "Missing /usr/share/quill fen/dos/QLF.BAT",
       "Missing Resources/dos/QLF.BAT"},
      {"an engine that may not be run",
       [&](InstallLayout layout) {
         // A files layout tells an engine without its execute permission from an absent one. A
         // bundle gives both the same words, "Missing Engine/dosbox-x".
         return engineNotExecutableError(share / "Engine" / "dosbox-x", layout);
       },
       LauncherErrorCode::missingEngine, "/usr/share/quill fen/Engine/dosbox-x is not executable",
       "Missing Engine/dosbox-x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Error files = c.make(InstallLayout::files);
    const Error bundle = c.make(InstallLayout::bundle);
    // The layout changes the wording alone: callers that act on the code get the same one from
    // both.
    EXPECT_EQ(files.code, make_error_code(c.code));
    EXPECT_EQ(bundle.code, make_error_code(c.code));
    EXPECT_EQ(files.description(), c.files);
    EXPECT_EQ(bundle.description(), c.bundle);
  }
}

}  // namespace
}  // namespace quillfen

/*
 * Checks that the reasons for system errors and the names of signals come out as UTF-8 in the
 * locale's language, once under a French Latin-1 locale built in a temporary folder and once
 * without setting a locale.
 */
#include "core/base/system_reason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "core/base/launcher_error.h"
#include "core/base/valid_utf8.h"
#include "tests/support/test_support.h"

namespace quillfen {
namespace {

// A French locale in Latin-1, made for the test, as an older desktop may still have it: the
// system's reasons then come in that charset.
class Latin1LocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::makeLatin1FrenchLocale(folder_.path())) {
      GTEST_SKIP() << "skipped: localedef cannot make fr_FR.ISO-8859-1 (the locales package)";
    }
    // LOCPATH has to be set before the locale is chosen, since glibc looks there for it; the
    // optional puts that choice off until here.
    environment_.set("LOCPATH", folder_.path().string());
    language_.emplace(std::nullopt, "fr_FR.ISO-8859-1");
  }

  testing::TempFolder folder_;
  testing::ScopedEnvironment environment_;
  std::optional<testing::ScopedLanguage> language_;
};

TEST_F(Latin1LocaleTest, SystemReasonsComeInUtf8AndInTheUsersLanguage) {
  const std::string denied = systemErrorReason(EACCES);
  // The literal is split because a hex escape takes in every hex digit that follows, so the "e"
  // would join \xA9.
  EXPECT_EQ(denied,
            "Permission non accord\xC3\xA9"
            "e");
  const std::string described =
      systemError(ENOSPC, Message("Cannot write {path}").with("path", "/x")).description();
  EXPECT_EQ(described,
            "Cannot write /x: Aucun espace disponible sur le p\xC3\xA9riph\xC3\xA9rique");
  const std::string segfault = systemSignalName(SIGSEGV);
  EXPECT_EQ(validUtf8(segfault), segfault);
  EXPECT_EQ(segfault, "Erreur de segmentation");
}

TEST(SystemReason, InTheCLocaleTheyStayTheSystemsEnglish) {
  EXPECT_EQ(systemErrorReason(EACCES), "Permission denied");
  EXPECT_EQ(systemSignalName(SIGSEGV), "Segmentation fault");
}

}  // namespace
}  // namespace quillfen

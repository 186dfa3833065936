#include "core/base/system_reason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "core/base/launcher_error.h"
#include "core/base/platform_services.h"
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

// The reasons and signal names that a status names, as the C library words them where it has no
// catalogue for the user's language: the keys of the launcher's own words for them.
TEST(SystemReason, InTheCLocaleTheyAreTheCLibrarysEnglish) {
  const testing::ScopedLanguage language(std::nullopt, "C");
  const std::pair<int, const char*> reasons[] = {
      {ENOSPC, "No space left on device"}, {EACCES, "Permission denied"},
      {EPERM, "Operation not permitted"},  {EROFS, "Read-only file system"},
      {EFBIG, "File too large"},           {ENOENT, "No such file or directory"},
      {EMFILE, "Too many open files"},
  };
  for (const auto& [number, english] : reasons) {
    EXPECT_EQ(systemErrorReason(number), english);
  }
  const std::pair<int, const char*> signals[] = {
      {SIGSEGV, "Segmentation fault"},
      {SIGABRT, "Aborted"},
      {SIGKILL, "Killed"},
      {SIGBUS, "Bus error"},
      {SIGILL, "Illegal instruction"},
      {SIGFPE, "Floating point exception"},
  };
  for (const auto& [number, english] : signals) {
    EXPECT_EQ(systemSignalName(number), english);
  }
}

// The launcher's own words stand in only for the C library's English of the reasons it knows;
// the system's words in the user's language, and every other reason, stay as the system gave them.
TEST(SystemReason, OwnWordsStandInOnlyForTheCLibrarysEnglish) {
  class Own final : public Translator {
   public:
    std::string_view translate(const char* id) const override {
      const std::string_view text(id);
      return text == "Permission denied"    ? "own: permission"
             : text == "Segmentation fault" ? "own: segmentation"
                                            : text;
    }
  };
  const Own own;
  struct Case {
    const char* name;
    std::string system;
    std::string shown;
  };
  const Case cases[] = {
      {"a known reason in English", "Permission denied", "own: permission"},
      {"a known signal in English", "Segmentation fault", "own: segmentation"},
      {"the system's own words", "Keine Berechtigung", "Keine Berechtigung"},
      {"an unknown reason", "Exec format error", "Exec format error"},
      {"a known reason with more around it", "Permission denied (13)", "Permission denied (13)"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reasonInLanguage(c.system, own), c.shown);
    // English answers with the system's words.
    EXPECT_EQ(reasonInLanguage(c.system, untranslated()), c.system);
  }
  // Through an error's description and a message's value alike.
  Error error = systemError(EACCES, Message("Cannot write {path}").with("path", "/x"));
  error.systemReason = "Permission denied";
  EXPECT_EQ(describe(error, own), "Cannot write /x: own: permission");
  EXPECT_EQ(Message("({name})").withSystemWording("name", "Segmentation fault").in(own),
            "(own: segmentation)");
}

}  // namespace
}  // namespace quillfen

/*
 * Checks that the build's own reader of the product file and GLib's key-file parser give the same
 * values, and that the program was compiled with them. One helper asks GLib for a key, the other
 * runs CMake in script mode and takes what it prints; a third walks the list of keys and compares
 * the two answers. The tests apply this to the shipped file, to a fixture with other contents and
 * to a file written on the spot with awkward escapes. That last file is first refused for its
 * description, then corrected and read again.
 */
#include "core/base/product.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;

// The build reads the product file with a reader of its own (CMake has no key-file parser);
// GLib's KeyFile is the format's reference. Both must read every value alike.
const std::vector<std::string> kKeys = {"Name",        "Id",          "Package",       "Version",
                                        "ReleaseDate", "Summary",     "Description",   "Homepage",
                                        "Maintainer",  "GameLicense", "GameCopyright", "Aspect"};

// What GLib reads for `key`, unescaped; absent when the key is not there.
std::optional<std::string> glibValue(const fs::path& file, const std::string& key) {
  std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> keyFile(g_key_file_new(), g_key_file_free);
  GError* error = nullptr;
  if (!g_key_file_load_from_file(keyFile.get(), file.c_str(), G_KEY_FILE_NONE, &error)) {
    // The failure is recorded here because the caller turns an absent value into an empty string,
    // so an unreadable file could otherwise pass for one that lacks the key.
    ADD_FAILURE() << "GLib cannot read " << file << ": " << error->message;
    g_error_free(error);
    return std::nullopt;
  }
  // Null also stands for a missing group, and the reason is not asked for, since absence is an
  // answer here and no failure.
  gchar* value = g_key_file_get_string(keyFile.get(), "Product", key.c_str(), nullptr);
  if (value == nullptr) {
    return std::nullopt;
  }
  std::string text(value);
  g_free(value);
  return text;
}

// What the build's reader gives for `key`, and whether it took the file.
std::pair<bool, std::string> buildValue(const fs::path& file, const std::string& key) {
  const std::string productFile = "-DQLF_PRODUCT_FILE=" + file.string();
  const std::string productKey = "-DQLF_PRODUCT_KEY=" + key;
  // CMake sees a definition in script mode only when it stands before -P. The array borrows the
  // two strings above, which must outlive the call.
  const char* argv[] = {QLF_CMAKE, productFile.c_str(), productKey.c_str(),
                        "-P",      QLF_PRODUCT_READER,  nullptr};
  gchar* out = nullptr;
  gchar* errors = nullptr;
  gint status = 0;
  const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT,
                                nullptr, nullptr, &out, &errors, &status, nullptr);
  // Both pointers stay null when the process could not be started, and a string must not be built
  // from null.
  std::string text = out != nullptr ? out : "";
  const std::string reason = errors != nullptr ? errors : "";
  g_free(out);
  g_free(errors);
  if (!ran || !g_spawn_check_wait_status(status, nullptr)) {
    return {false, reason};
  }
  // cmake -E echo ends it with one line break.
  if (!text.empty() && text.back() == '\n') {
    text.pop_back();
  }
  return {true, text};
}

void expectBothReadAlike(const fs::path& file) {
  for (const auto& key : kKeys) {
    const auto fromGlib = glibValue(file, key);
    const auto [taken, fromBuild] = buildValue(file, key);
    // The assertion leaves this helper only; the calling test goes on after it.
    ASSERT_TRUE(taken) << file << " was refused: " << fromBuild;
    // The build prints nothing for an absent key, so absent and empty count as equal here.
    EXPECT_EQ(fromBuild, fromGlib.value_or("")) << key << " in " << file;
  }
}

TEST(ProductFile, QuillfensFileReadsAsGlibReadsItAndAsTheProgramWasBuilt) {
  const fs::path file = fs::path(QLF_SOURCE_DIR) / "resources/product.ini";
  expectBothReadAlike(file);
  EXPECT_EQ(glibValue(file, "Name"), product::kName);
  EXPECT_EQ(glibValue(file, "Id"), product::kId);
  EXPECT_EQ(glibValue(file, "Package"), product::kPackage);
  EXPECT_EQ(glibValue(file, "Version"), product::kVersion);
  EXPECT_EQ(glibValue(file, "GameLicense"), product::kGameLicense);
  EXPECT_EQ(glibValue(file, "GameCopyright"), product::kGameCopyright);
  // Not given: the 4:3 picture.
  EXPECT_EQ(glibValue(file, "Aspect"), std::nullopt);
  EXPECT_TRUE(product::kAspect);
}

TEST(ProductFile, EscapesBlanksCommentsAndListSignsReadAsGlibReadsThem) {
  expectBothReadAlike(fs::path(QLF_SOURCE_DIR) / "tests/fixtures/second-product/product.ini");

  testing::TempFolder folder;
  testing::writeFile(folder.path() / "icon.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n");
  testing::writeFile(folder.path() / "LICENSE", "Licence text.\n");
  const fs::path file = folder.path() / "product.ini";
  testing::writeFile(file,
                     "# A comment, then a blank line\n"
                     "\n"
                     "  [Product]\n"
                     "Name = Zauberw\u00fcrfel & Co\n"
                     "Id=org.example.Cube\n"
                     "  Package  =cube\n"
                     "Version=2.0~beta1\n"
                     "ReleaseDate=2027-02-28\n"
                     "Summary=\\sTurn; [every] side \\\\ of it\n"
                     "Description=One;\\tTwo [three]\\nFour\\r five \\\\n six\n"
                     "   # an indented comment\n"
                     "Icon=icon.svg\n"
                     "Homepage=https://example.org/a;b?c=d&e\n"
                     "Maintainer=J\u00fcrgen Cube <cube@example.org>\n"
                     "GameLicense=LicenseRef-Cube OR MIT\n"
                     "GameLicenseFile=LICENSE\n"
                     "GameCopyright=1992 \"Cube\" Soft; 1993 Others\n");
  // Tabs and carriage returns make a description that the build refuses; read the rest.
  const auto [taken, reason] = buildValue(file, "Name");
  EXPECT_FALSE(taken) << "a description with a tab and a carriage return was taken";
  EXPECT_NE(reason.find("Description holds"), std::string::npos) << reason;
  std::string text = testing::readFile(file);
  const std::string badDescription = "Description=One;\\tTwo [three]\\nFour\\r five \\\\n six\n";
  // Both escapes of a line break stay: \n is a break, while \\n is a backslash and the letter n.
  text.replace(text.find(badDescription), badDescription.size(),
               "Description=One; Two [three]\\nFour five \\\\n six\n");
  testing::writeFile(file, text);
  expectBothReadAlike(file);
  EXPECT_EQ(buildValue(file, "Summary").second, " Turn; [every] side \\ of it");
}

}  // namespace
}  // namespace quillfen

// Any bytes at all as the preference file: reading never fails, and the saved choice is always
// a row index.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/sizes/screen_size.h"
#include "platform/linux/key_file_preferences.h"

namespace {

std::filesystem::path preferencesFile() {
  // Made once per process, so every input rewrites the same file instead of leaving another folder
  // behind.
  static const std::filesystem::path file = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillfen-fuzz-XXXXXX").string();
    // mkdtemp fills in the X's in place, so the file's path can be built from pattern only
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    return std::filesystem::path(pattern) / "preferences.ini";
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = preferencesFile();
  {
    // Truncation drops the tail of a longer previous input; the block's end closes the stream,
    // which flushes the bytes before they are read back.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  quillfen::linux_platform::KeyFilePreferences preferences(file);
  const std::int64_t index = quillfen::savedSizeIndex(preferences);
  if (index < 0 || index > 5) {
    std::abort();
  }
  const auto stored = preferences.integerForKey(quillfen::kScreenScaleIndexKey);
  // A stored 3 must come back as 3; a stored 9 or no value only has to pass the range check above.
  if (stored && *stored >= 0 && *stored <= 5 && *stored != index) {
    std::abort();
  }
  return 0;
}

// Arbitrary option values and paths: whatever the configuration writer accepts has the fixed
// layout (66 lines, nine sections in order, [autoexec] last, the five DOS commands at the end).
// The same bytes as a template: the slot filler ends on any, and changes nothing but its slots.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/launcher_error.h"
#include "core/base/placeholders.h"
#include "core/emulator/emulator_config.h"

namespace {

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  for (;;) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) {
      return lines;
    }
    start = end + 1;
  }
}

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  require(quillfen::fillSlots(bytes, {}) == bytes);
  // An empty value: the bytes with each "{a}" of theirs gone, and nothing else.
  const quillfen::Slot slots[] = {{"a", ""}};
  std::string expected;
  for (std::size_t from = 0;;) {
    const std::size_t slot = bytes.find("{a}", from);
    expected.append(bytes.substr(from, slot - from));
    if (slot == std::string_view::npos) {
      break;
    }
    from = slot + 3;
  }
  require(quillfen::fillSlots(bytes, slots) == expected);
  // First byte: the fullscreen flag; the rest: scaler, mapper path, game path, captures path,
  // overlay path, split at 0xFF.
  const bool fullscreen = (data[0] & 1) != 0;
  std::vector<std::string> parts(5);
  std::size_t part = 0;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0xFF && part < parts.size() - 1) {
      ++part;
    } else {
      parts[part] += static_cast<char>(data[i]);
    }
  }
  const quillfen::ScreenSizeOption option{"title", parts[0], fullscreen};
  const quillfen::ConfigPaths paths{parts[1], parts[3], {parts[2], parts[4]}};
  const auto text = quillfen::emulatorConfigText(option, paths);
  if (!text) {
    require(text.error().code == quillfen::LauncherErrorCode::unsupportedPath);
    return 0;
  }
  const auto lines = splitLines(text.value());
  require(lines.size() == 66);
  const std::vector<std::string_view> sections{"[sdl]",   "[render]", "[cpu]",
                                               "[mixer]", "[midi]",   "[sblaster]",
                                               "[dos]",   "[dosbox]", "[autoexec]"};
  std::vector<std::string_view> found;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].empty() && lines[i].front() == '[' && lines[i].back() == ']' &&
        lines[i].find('=') == std::string::npos) {
      found.push_back(lines[i]);
      require(i == 0 || lines[i - 1].empty());
    }
  }
  require(found == sections);
  require(lines[58] == "captures=" + parts[3]);
  require(lines[60] == "[autoexec]");
  require(lines[61] == "@echo off");
  require(lines[62] == "mount c \"" + parts[2] + "\" >NUL");
  require(lines[63] == "mount -t overlay c \"" + parts[4] + "\" >NUL");
  require(lines[64] == "c:");
  require(lines[65] == "QLF.BAT");
  require(lines[1] == std::string("fullscreen=") + (fullscreen ? "true" : "false"));
  require(lines[17] == "scaler=" + parts[0]);
  return 0;
}

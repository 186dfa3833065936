#include "core/controller/gamepad_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "core/emulator/emulator_config.h"
#include "core/emulator/mapper_file.h"
#include "core/places/atomic_file.h"
#include "core/process/file_descriptor.h"

namespace quillfen {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLongestMapFile = 64 * 1024;

Error notAMap(const fs::path& file) {
  return Error{std::make_error_code(std::errc::invalid_argument),
               // TRANSLATORS: {path} is the install's file that says which key each gamepad
               // button gives in the game.
               Message("{path} is not a gamepad map that the launcher can read")
                   .withFileName("path", file.string()),
               ""};
}

}  // namespace

Result<GamepadMap> installedGamepadMap(const Bundle& bundle) {
  const auto resources = bundle.resourceFolder();
  if (!resources) {
    return defaultGamepadMap();
  }
  const fs::path file = *resources / kGamepadMapFileName;
  FileDescriptor opened(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!opened.valid()) {
    return errno == ENOENT ? Result<GamepadMap>(defaultGamepadMap()) : notAMap(file);
  }
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(opened.get(), buffer, sizeof(buffer))) > 0 &&
         text.size() <= kLongestMapFile) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  if (got < 0 || text.size() > kLongestMapFile) {
    return notAMap(file);
  }
  // The product file's group as it is, its header first.
  constexpr std::string_view kHeader = "[Gamepad]";
  std::string_view group = text;
  while (!group.empty() && (group.front() == '#' || group.front() == '\n')) {
    const auto end = group.find('\n');
    group = end == std::string_view::npos ? std::string_view() : group.substr(end + 1);
  }
  if (!group.starts_with(kHeader)) {
    return notAMap(file);
  }
  group.remove_prefix(kHeader.size());
  auto map = parseGamepadMap(group);
  if (!map) {
    return notAMap(file);
  }
  return *map;
}

std::optional<PadForStart> padFromLook(const std::vector<ConnectedPad>& pads,
                                       const GamepadMap& map) {
  for (const auto& pad : pads) {
    if (pad.index == 0) {
      auto binds = padBinds(map, pad.mapping);
      if (binds.empty()) {
        return std::nullopt;
      }
      return PadForStart{pad.guid, std::move(binds)};
    }
  }
  return std::nullopt;
}

namespace {

std::string lastPadText(const ConnectedPad& pad) {
  return pad.guid + "\n" + pad.name + "\n" + pad.mapping + "\n";
}

// The file's text, when it is a regular file of at most 16 KiB.
std::optional<std::string> smallFile(const fs::path& file) {
  FileDescriptor opened(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (!opened.valid() || ::fstat(opened.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size > 16 * 1024) {
    return std::nullopt;
  }
  std::string text(static_cast<std::size_t>(status.st_size), '\0');
  if (::read(opened.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    return std::nullopt;
  }
  return text;
}

std::optional<ConnectedPad> rememberedPad(const fs::path& supportFolder) {
  const auto text = smallFile(supportFolder / kLastPadFileName);
  if (!text) {
    return std::nullopt;
  }
  std::vector<std::string> lines;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    lines.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  if (lines.size() != 3 || lines[0].empty()) {
    return std::nullopt;
  }
  return ConnectedPad{0, lines[0], lines[1], lines[2]};
}

}  // namespace

void rememberPad(const fs::path& supportFolder, const std::optional<ConnectedPad>& pad) {
  const fs::path file = supportFolder / kLastPadFileName;
  if (!pad) {
    ::unlink(file.c_str());
    return;
  }
  const std::string text = lastPadText(*pad);
  if (smallFile(file) == text) {
    return;
  }
  // Only a hint for the next start: one that cannot be kept costs that start its pad, which the
  // look after it finds again.
  static_cast<void>(writeFileAtomically(file, text, Durability::replaceOnly));
}

std::optional<PadForStart> padForStart(const std::optional<std::vector<ConnectedPad>>& lastLook,
                                       const GamepadMap& map, const fs::path& supportFolder) {
  if (lastLook) {
    return padFromLook(*lastLook, map);
  }
  if (const auto remembered = rememberedPad(supportFolder)) {
    return padFromLook({*remembered}, map);
  }
  const fs::path file = supportFolder / kMapperFileName;
  const auto read = readMapperFile(file, supportFolder);
  if (!read || !read.value().text) {
    return std::nullopt;
  }
  const auto record = mapperRecord(*read.value().text);
  if (!record) {
    return std::nullopt;
  }
  return PadForStart{record->pad, record->wanted};
}

Result<void> bindPadForStart(const PadForStart& pad, const fs::path& supportFolder) {
  auto bound =
      bindPadInMapperFile(supportFolder / kMapperFileName, supportFolder, pad.pad, pad.binds);
  if (!bound) {
    return bound.error();
  }
  return {};
}

std::optional<std::string> gamepadNote(const std::optional<PadForStart>& bound,
                                       const std::optional<PadForStart>& found,
                                       const fs::path& supportFolder,
                                       const Translator& translator) {
  if (!found || found == bound) {
    return std::nullopt;
  }
  // Only a file that the next start can change is worth playing again for.
  const fs::path file = supportFolder / kMapperFileName;
  auto read = readMapperFile(file, supportFolder);
  if (read) {
    if (auto text = mapperTextWithPad(read.value().text, file, found->pad, found->binds); !text) {
      read = text.error();
    }
  }
  if (!read) {
    return gamepadNotBoundNote(read.error(), translator).in(translator);
  }
  // TRANSLATORS: a note after the status: a gamepad was found after the game had started, and
  // DOSBox-X takes its gamepads only at its start.
  return Message("Play again to use the gamepad").in(translator);
}

Message gamepadNotBoundNote(const Error& reason, const Translator& translator) {
  // TRANSLATORS: a note after the status: the gamepad's buttons give the game no keys;
  // {reason} says why.
  return Message("The gamepad is not bound: {reason}").with("reason", describe(reason, translator));
}

GamepadLook::~GamepadLook() {
  if (thread_.joinable()) {
    thread_.join();
  }
}

bool GamepadLook::start(std::function<void(std::vector<ConnectedPad>)> done) {
  if (!scanner_ || busy_->exchange(true)) {
    return false;
  }
  if (thread_.joinable()) {
    thread_.join();  // its look has ended: busy_ was clear
  }
  try {
    thread_ = std::thread([scanner = scanner_, busy = busy_, done = std::move(done)] {
      auto pads = scanner->connectedPads();
      busy->store(false);
      done(std::move(pads));
    });
  } catch (const std::system_error&) {
    busy_->store(false);
    return false;
  }
  return true;
}

}  // namespace quillfen

#pragma once

// DOSBox-X's mapper file: what of it is read, and the file written again with a pad's binds.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/emulator/gamepad_binds.h"

namespace quillfen {

// DOSBox-X's key-mapper file, which it reads at its start and its mapper (host key + M) saves.
// Reading it, DOSBox-X drops every bind and takes those of the file's [SDL2] section (and of the
// lines before any section), or its own defaults where the file has none; saving, it writes
// every bind it holds into [SDL2] and keeps the file's other sections as they were. So the
// launcher's binds for a pad go into [SDL2] beside the player's, and a section of its own,
// "[launcher gamepad]", records which they are: the next start for another pad takes exactly
// those out again, and whatever the player bound or removed stays.

// The launcher's section: the pad that its binds are for, the binds that it would make for that
// pad, and those that it added to [SDL2] (less those that the player had bound already).
struct MapperRecord {
  std::string pad;
  std::vector<PadBind> wanted;
  std::vector<PadBind> added;
  friend bool operator==(const MapperRecord&, const MapperRecord&) = default;
};

// The mapper file as the launcher may change it: where it is written (a link inside the support
// folder is followed there) and its text; no text when there is no such file yet.
struct MapperFile {
  std::filesystem::path target;
  std::optional<std::string> text;
};

// Reads `file` (in `supportFolder`) without following a link out of that folder, and only a
// regular file of at most 256 KiB; fails with the reason that it may not be changed.
Result<MapperFile> readMapperFile(const std::filesystem::path& file,
                                  const std::filesystem::path& supportFolder);

// The launcher's record in a mapper file's text, when it has one.
std::optional<MapperRecord> mapperRecord(std::string_view text);

// The text that binds `wanted` for pad `pad` on top of the player's part of `text` (absent: no
// file, so DOSBox-X's defaults): the record's old binds and DOSBox-X's own binds of a pad to the
// DOS joystick taken out, every other line kept, and no bind added for a pad input that the
// player has bound to something. Fails (naming `file`) for a text that DOSBox-X would not read
// as written: a line longer than its 511 bytes, a NUL byte, or a damaged record.
Result<std::string> mapperTextWithPad(const std::optional<std::string>& text,
                                      const std::filesystem::path& file, std::string_view pad,
                                      const std::vector<PadBind>& wanted);

// What a start with pad `pad` does to the mapper file: nothing when its record is for that pad
// and those binds already, else the new text written atomically in its place. Answers whether it
// was written; fails without changing anything.
Result<bool> bindPadInMapperFile(const std::filesystem::path& file,
                                 const std::filesystem::path& supportFolder, std::string_view pad,
                                 const std::vector<PadBind>& wanted);

}  // namespace quillfen

/*
 * Puts a gamepad's binds into DOSBox-X's mapper file while leaving the player's own binds in
 * place. bindPadInMapperFile drives it: it reads the file, stops if the launcher's record already
 * names this pad and these binds, and otherwise has the whole text rebuilt and replaces the file.
 * Both the record check and the rebuild go through parse(), which sorts lines into binds, other
 * sections and the record. The record is what ties one run to the next, since its "added" entries
 * are the only way to tell the launcher's binds from the player's. What cannot be read back as
 * written is refused, not repaired.
 */
#include "core/emulator/mapper_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "core/base/launcher_error.h"
#include "core/emulator/dosbox_x_mapper_defaults.h"
#include "core/places/atomic_file.h"
#include "core/process/file_descriptor.h"

namespace quillfen {

namespace fs = std::filesystem;

namespace {

// Checked after each piece is read, so a huge file is refused early instead of being loaded whole.
constexpr std::size_t kMostBytes = 256 * 1024;
// DOSBox-X reads the file in pieces of 512 bytes with their line end: a longer line would be
// read as two.
constexpr std::size_t kLongestLine = 510;
constexpr std::string_view kBindSection = "SDL2";
constexpr std::string_view kRecordSection = "launcher gamepad";

Error notChangeable(Message wording) {
  return Error{std::make_error_code(std::errc::operation_not_permitted), std::move(wording), ""};
}

Error notDosboxForm(const fs::path& file) {
  return notChangeable(
      // TRANSLATORS: {path} is DOSBox-X's key-mapper file in the launcher's support folder; the
      // launcher adds the gamepad's keys to it only where DOSBox-X would read it back as written.
      Message("{path} is not in the form that DOSBox-X writes, so it was left as it is")
          .withFileName("path", file.string()));
}

// Folds only the letters A to Z, independent of the locale. The sizes are compared first because
// this form of std::equal would otherwise read past the end of a shorter b.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// The result is a view into the caller's text, so it lives only as long as that text does.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(first, last - first + 1);
}

// The file's lines, without their line ends.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  // A final line end adds no empty last line: "a\n" gives one line, "a\n\nb" gives three. Only
  // '\n' splits, so a '\r' stays in its line and counts towards its length.
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

// A section header as DOSBox-X takes it: "[name]" once trimmed, with something inside.
std::optional<std::string_view> sectionName(std::string_view line) {
  line = trimmed(line);
  // "[]" is too short to be a header and stays an ordinary line. The name itself is not trimmed,
  // so "[ SDL2 ]" does not count as the bind section.
  if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
    return line.substr(1, line.size() - 2);
  }
  return std::nullopt;
}

// An event's line split as DOSBox-X splits it: its name, then each word or quoted text.
struct EventLine {
  std::string name;
  std::vector<std::string> binds;
};

// The line key_a "key 4" "key 5 mod1" gives the name key_a and the binds key 4 and key 5 mod1. A
// quote that is never closed is taken as part of a plain word, which ends at the next blank.
EventLine splitEventLine(std::string_view line) {
  EventLine event;
  line = trimmed(line);
  bool first = true;
  while (!line.empty()) {
    std::string_view word;
    if (line.front() == '"' && line.find('"', 1) != std::string_view::npos) {
      const auto close = line.find('"', 1);
      word = line.substr(1, close - 1);
      line = line.substr(close + 1);
    } else {
      const auto space = line.find_first_of(" \t");
      word = line.substr(0, space);
      line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    }
    line = trimmed(line);
    if (first) {
      event.name = std::string(word);
      first = false;
    } else {
      event.binds.emplace_back(word);
    }
  }
  return event;
}

std::string eventLineText(const EventLine& event) {
  // As DOSBox-X's mapper saves it.
  std::string text = event.name + " ";
  // The quotes hold a bind's words together when the line is split again. An event with no binds
  // left still gets its line, with the name alone.
  for (const auto& bind : event.binds) {
    text += "\"" + bind + "\" ";
  }
  return text;
}

// A bind's input without its modifier words ("stick_0 button 3 mod1" is on "stick_0 button 3").
std::string bindInput(std::string_view bind) {
  std::string input;
  std::string_view rest = trimmed(bind);
  while (!rest.empty()) {
    const auto space = rest.find(' ');
    const std::string_view word = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : trimmed(rest.substr(space));
    // Modifiers are dropped wherever they stand, and the remaining words are joined by single
    // spaces, so that differently spaced binds of one input compare equal.
    if (word == "mod1" || word == "mod2" || word == "mod3" || word == "host" || word == "hold") {
      continue;
    }
    input += input.empty() ? "" : " ";
    input += word;
  }
  return input;
}

// DOSBox-X's own binds of a pad to the emulated joystick, made while a pad is there.
bool dosboxXJoystickDefault(std::string_view event, std::string_view input) {
  // Built once, at the first call. The event name must match exactly here, case included.
  static const std::set<std::pair<std::string, std::string>> defaults = [] {
    std::set<std::pair<std::string, std::string>> all;
    for (int i = 0; i < 6; ++i) {
      all.insert({"jbutton_0_" + std::to_string(i), "stick_0 button " + std::to_string(i)});
    }
    for (int i = 0; i < 2; ++i) {
      all.insert({"jbutton_1_" + std::to_string(i), "stick_1 button " + std::to_string(i)});
    }
    for (int stick = 0; stick < 2; ++stick) {
      // The first stick has four axes here and the second two, each with a "-" and a "+" event for
      // its two directions.
      for (int axis = 0; axis < (stick == 0 ? 4 : 2); ++axis) {
        const std::string name = "jaxis_" + std::to_string(stick) + "_" + std::to_string(axis);
        const std::string input =
            "stick_" + std::to_string(stick) + " axis " + std::to_string(axis);
        all.insert({name + "-", input + " 0"});
        all.insert({name + "+", input + " 1"});
      }
    }
    for (int direction = 0; direction < 4; ++direction) {
      // Hat directions are bit masks: directions 0, 1, 2 and 3 become 1, 2, 4 and 8, so jhat_0_0_2
      // pairs with "stick_0 hat 0 4".
      all.insert({"jhat_0_0_" + std::to_string(direction),
                  "stick_0 hat 0 " + std::to_string(1 << direction)});
    }
    return all;
  }();
  return defaults.contains({std::string(event), std::string(input)});
}

struct Section {
  std::string name;
  std::vector<std::string> lines;
};

struct ParsedFile {
  // The lines that DOSBox-X binds from: before any section, and [SDL2]'s.
  std::vector<std::string> bindLines;
  // Set by any line in that place, even a blank one, but not by a bare [SDL2] header.
  bool hasBindLines = false;
  bool hasOtherSection = false;
  // Every other section but the launcher's, in order, as written.
  std::vector<Section> others;
  std::optional<MapperRecord> record;
  // Set when a record is there but cannot be relied on to say which binds are the launcher's;
  // callers must then not rewrite the file.
  bool recordDamaged = false;
};

// Splits at the first space only, because the input has spaces of its own: "jbutton_0_1 stick_0
// button 3" is the event jbutton_0_1 and the input "stick_0 button 3".
std::optional<PadBind> recordBind(std::string_view value) {
  value = trimmed(value);
  const auto space = value.find(' ');
  if (space == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view input = trimmed(value.substr(space));
  if (input.empty()) {
    return std::nullopt;
  }
  return PadBind{std::string(value.substr(0, space)), std::string(input)};
}

ParsedFile parse(std::string_view text) {
  ParsedFile parsed;
  // Absent until the first header, which is how lines before any section are told apart.
  std::optional<std::string> section;
  std::vector<std::string_view> recordLines;
  for (const auto line : linesOf(text)) {
    if (const auto name = sectionName(line)) {
      section = std::string(*name);
      if (sameIgnoringCase(*name, kRecordSection)) {
        parsed.record = MapperRecord{};
      } else if (!sameIgnoringCase(*name, kBindSection)) {
        parsed.hasOtherSection = true;
        parsed.others.push_back({std::string(*name), {}});
      }
      continue;
    }
    if (!section || sameIgnoringCase(*section, kBindSection)) {
      parsed.hasBindLines = true;
      parsed.bindLines.emplace_back(line);
    } else if (sameIgnoringCase(*section, kRecordSection)) {
      recordLines.push_back(line);
    } else {
      // There is always a last entry here: a header of any other name has just added one, and the
      // headers handled apart lead to the branches above.
      parsed.others.back().lines.emplace_back(line);
    }
  }
  // Filled in only after all lines are sorted, so a record section that appears twice is read as
  // one, with the last pad winning.
  if (parsed.record) {
    for (const auto raw : recordLines) {
      const std::string_view line = trimmed(raw);
      if (line.empty() || line.front() == '#') {
        continue;
      }
      const auto equals = line.find('=');
      const std::string_view key = line.substr(0, equals);
      const std::string_view value =
          equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
      // Keys must match exactly, with no blank before the "=". A known key with an unusable value
      // falls through to the last branch and marks the record damaged, as an unknown key does;
      // "name" alone is accepted and ignored.
      if (key == "pad" && !trimmed(value).empty()) {
        parsed.record->pad = std::string(trimmed(value));
      } else if ((key == "want" || key == "added") && recordBind(value)) {
        (key == "want" ? parsed.record->wanted : parsed.record->added)
            .push_back(*recordBind(value));
      } else if (key != "name") {
        parsed.recordDamaged = true;
      }
    }
    // A header with no pad below it is damaged too, not the same as having no record.
    if (parsed.record->pad.empty()) {
      parsed.recordDamaged = true;
    }
  }
  return parsed;
}

bool readableAsWritten(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) {
    return false;
  }
  const auto lines = linesOf(text);
  return std::none_of(lines.begin(), lines.end(),
                      [](std::string_view line) { return line.size() > kLongestLine; });
}

}  // namespace

Result<MapperFile> readMapperFile(const fs::path& file, const fs::path& supportFolder) {
  // The text stays absent until the file is read to its end; absent means that there is no file,
  // which is different from an empty one.
  MapperFile mapper{file, std::nullopt};
  struct stat entry {};
  if (::lstat(file.c_str(), &entry) != 0) {
    if (errno == ENOENT) {
      return mapper;
    }
    // TRANSLATORS: {path} is a file of the launcher's, followed by the system's reason.
    return systemError(errno, Message("Cannot read {path}").withFileName("path", file.string()));
  }
  if (S_ISLNK(entry.st_mode)) {
    // DOSBox-X follows it; so does the launcher, but only to a file in the same folder tree.
    std::error_code failed;
    // The next call overwrites this one's error, but a failure here leaves the path empty, and
    // inside() rejects that.
    const fs::path resolved = fs::weakly_canonical(file, failed);
    const fs::path folder = fs::canonical(supportFolder, failed);
    // Compares whole path components, so "/a/support2/x" is not inside "/a/support". The last
    // check rejects the folder itself.
    const auto inside = [&] {
      auto f = folder.begin();
      auto r = resolved.begin();
      for (; f != folder.end(); ++f, ++r) {
        if (r == resolved.end() || *f != *r) {
          return false;
        }
      }
      return r != resolved.end();
    };
    if (failed || !inside()) {
      return notChangeable(
          // TRANSLATORS: {path} is DOSBox-X's key-mapper file in the launcher's support folder,
          // a symbolic link to a file elsewhere, which the launcher does not change.
          Message("{path} leads out of the support folder").withFileName("path", file.string()));
    }
    // The new text is written to this path, so the link itself stays as it is.
    mapper.target = resolved;
  }
  // O_NOFOLLOW refuses a link put there since the check above, and O_NONBLOCK keeps the open from
  // waiting when the path is a pipe without a writer.
  FileDescriptor opened(
      ::open(mapper.target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!opened.valid()) {
    // The file went away after lstat found it, so it counts as not there.
    if (errno == ENOENT) {
      return mapper;
    }
    return systemError(errno,
                       Message("Cannot read {path}").withFileName("path", mapper.target.string()));
  }
  // Asks the open descriptor, not the path, so the file checked is the one that is read.
  struct stat status {};
  if (::fstat(opened.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return notChangeable(
        // TRANSLATORS: {path} is DOSBox-X's key-mapper file in the launcher's support folder, which
        // is a folder, a pipe or a device there.
        Message("{path} is not a file").withFileName("path", file.string()));
  }
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(opened.get(), buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return systemError(
          errno, Message("Cannot read {path}").withFileName("path", mapper.target.string()));
    }
    if (got == 0) {
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > kMostBytes) {
      return notDosboxForm(file);
    }
  }
  mapper.text = std::move(text);
  return mapper;
}

std::optional<MapperRecord> mapperRecord(std::string_view text) {
  // A damaged record looks like none here; mapperTextWithPad is what refuses such a file.
  ParsedFile parsed = parse(text);
  if (parsed.recordDamaged) {
    return std::nullopt;
  }
  return parsed.record;
}

Result<std::string> mapperTextWithPad(const std::optional<std::string>& text, const fs::path& file,
                                      std::string_view pad, const std::vector<PadBind>& wanted) {
  if (text && !readableAsWritten(*text)) {
    return notDosboxForm(file);
  }
  const ParsedFile parsed = parse(text ? std::string_view(*text) : std::string_view());
  if (parsed.recordDamaged) {
    return notDosboxForm(file);
  }
  // DOSBox-X keeps its defaults where the file has no binds but other sections (or no file).
  const bool defaults = !text || (parsed.hasOtherSection && !parsed.hasBindLines);
  std::vector<std::string> lines;
  if (defaults) {
    for (const auto line : linesOf(dosboxXDefaultMapperLines())) {
      if (!sectionName(line)) {
        lines.emplace_back(line);
      }
    }
  } else {
    // An empty file, or one with only the launcher's section, gives no default binds here.
    lines = parsed.bindLines;
  }
  const std::vector<PadBind> oldAdded =
      parsed.record ? parsed.record->added : std::vector<PadBind>{};

  // The player's part: each line, less the launcher's old binds and DOSBox-X's joystick ones.
  struct Line {
    std::string original;
    std::optional<EventLine> event;
    // Set only on lines that have an event, which the output loop relies on. Unchanged lines are
    // written back exactly as they were.
    bool changed = false;
  };
  std::vector<Line> part;
  std::set<std::string> playersInputs;
  for (auto& line : lines) {
    Line kept{line, std::nullopt, false};
    if (!trimmed(line).empty()) {
      EventLine event = splitEventLine(line);
      const auto before = event.binds.size();
      std::erase_if(event.binds, [&](const std::string& bind) {
        const std::string input = bindInput(bind);
        // Compares the whole bind, modifiers included: if the launcher added "stick_0 button 3",
        // the player's "stick_0 button 3 mod1" on that event is not taken for it.
        const bool ours = std::any_of(oldAdded.begin(), oldAdded.end(), [&](const PadBind& added) {
          return sameIgnoringCase(added.event, event.name) && added.input == trimmed(bind);
        });
        return ours || dosboxXJoystickDefault(event.name, input);
      });
      // Runs after the removal, or the launcher's own old binds would count as the player's and
      // block the new ones. Modifiers are ignored, so a player's "stick_0 button 3 mod1" also
      // reserves plain button 3.
      for (const auto& bind : event.binds) {
        if (const std::string input = bindInput(bind); input.starts_with("stick_")) {
          playersInputs.insert(input);
        }
      }
      kept.changed = event.binds.size() != before;
      kept.event = std::move(event);
    }
    part.push_back(std::move(kept));
  }
  // The launcher's binds, where the player has not bound that input of the pad.
  std::vector<PadBind> added;
  for (const auto& bind : wanted) {
    if (playersInputs.contains(bind.input)) {
      continue;
    }
    auto line = std::find_if(part.begin(), part.end(), [&](const Line& l) {
      return l.event && sameIgnoringCase(l.event->name, bind.event);
    });
    if (line == part.end()) {
      // An event without a line gets one at the end. push_back may move the elements, so the
      // iterator is taken anew.
      part.push_back({"", EventLine{bind.event, {}}, true});
      line = std::prev(part.end());
    }
    line->event->binds.push_back(bind.input);
    line->changed = true;
    added.push_back(bind);
  }

  // Binds that stood before any section end up under this header too.
  std::string out = "[" + std::string(kBindSection) + "]\n";
  for (const auto& line : part) {
    out += (line.changed ? eventLineText(*line.event) : line.original) + "\n";
  }
  for (const auto& section : parsed.others) {
    out += "\n[" + section.name + "]\n";
    for (const auto& line : section.lines) {
      out += line + "\n";
    }
  }
  out += "\n[" + std::string(kRecordSection) + "]\n";
  out +=
      "# The gamepad's binds that the launcher added to [SDL2] above, for the pad named here: it "
      "takes\n# out exactly those before it binds another pad. Everything else is the "
      "player's,\n# as DOSBox-X's key mapper (host key + M) saves it.\n";
  out += "pad=" + std::string(pad) + "\n";
  // All wanted binds are recorded, even those skipped for the player's sake. Otherwise the next
  // start with the same pad would see a difference and write the file again.
  for (const auto& bind : wanted) {
    out += "want=" + bind.event + " " + bind.input + "\n";
  }
  for (const auto& bind : added) {
    out += "added=" + bind.event + " " + bind.input + "\n";
  }
  // Checked again because added binds can push an event's line over the limit.
  if (!readableAsWritten(out)) {
    return notDosboxForm(file);
  }
  return out;
}

Result<bool> bindPadInMapperFile(const fs::path& file, const fs::path& supportFolder,
                                 std::string_view pad, const std::vector<PadBind>& wanted) {
  auto read = readMapperFile(file, supportFolder);
  if (!read) {
    return read.error();
  }
  const MapperFile& mapper = read.value();
  if (mapper.text) {
    // Only the record is compared, not [SDL2]: a launcher bind that the player has since removed
    // stays removed. The order of the wanted binds counts as well.
    if (const auto record = mapperRecord(*mapper.text);
        record && record->pad == pad && record->wanted == wanted) {
      return false;
    }
  }
  auto text = mapperTextWithPad(mapper.text, file, pad, wanted);
  if (!text) {
    return text.error();
  }
  // The player's own binds are in it: flushed, as the preferences are.
  if (auto written = writeFileAtomically(mapper.target, text.value(), Durability::flushed);
      !written) {
    return written.error();
  }
  return true;
}

}  // namespace quillfen

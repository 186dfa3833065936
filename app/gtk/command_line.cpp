#include "app/gtk/command_line.h"

#include <cstring>
#include <string_view>

#include "core/base/product.h"

namespace quillfen::gtk {

namespace {

// The launcher's own copyright line and licence, which the game's files share unless the product
// says otherwise.
constexpr const char* kLauncherCopyright = "2026 Quillfen";
constexpr const char* kLauncherLicense = "GPL-2.0-or-later";

bool gameHasTheLaunchersTerms() {
  return std::strcmp(product::kGameCopyright, kLauncherCopyright) == 0 &&
         std::strcmp(product::kGameLicense, kLauncherLicense) == 0;
}

}  // namespace

std::optional<int> handleCommandLine(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& errors, const Translator& translator,
                                     const std::function<EngineFacts()>& findEngine) {
  if (argc < 2) {
    return std::nullopt;
  }
  const std::string_view first = argv[1] != nullptr ? argv[1] : "";
  if (argc == 2 && (first == "--help" || first == "-h")) {
    out << Message(
               // TRANSLATORS: the options stay as they are, in one column; name the keys as
               // keyboards in your language do. {program} is the program's file name
               // ("quillfen"), {name} the game's ("Quillfen").
               "Usage: {program} [OPTION]\n"
               "Plays the DOS game {name} in the DOSBox-X emulator, at the screen size "
               "chosen in its window.\n"
               "\n"
               "  -h, --help     show this help and exit\n"
               "      --version  show the version and exit\n"
               "\n"
               "In the window, Ctrl+Q or Ctrl+W closes it and stops the emulator.\n")
               .with("program", product::kPackage)
               .with("name", product::kName)
               .in(translator);
    return 0;
  }
  if (argc == 2 && first == "--version") {
    out << product::kPackage << " " << product::kVersion << "\n";
    const EngineFacts engine = findEngine();
    if (engine.path) {
      // TRANSLATORS: {path} is the emulator's program file that the launcher would start.
      out << Message("Engine: {path}").with("path", engine.path->string()).in(translator) << "\n";
      out << (engine.versionLine ? *engine.versionLine
                                 // TRANSLATORS: in place of the emulator's version, which it
                                 // did not print when asked.
                                 : Message("(it printed no version line)").in(translator))
          << "\n";
    } else {
      out << Message(
                 // TRANSLATORS: the file and program names stay as they are.
                 "Engine: none (no Engine/dosbox-x in the install, no dosbox-x or dosbox on "
                 "PATH)")
                 .in(translator)
          << "\n";
    }
    if (!gameHasTheLaunchersTerms()) {
      // TRANSLATORS: {copyright} is the year and holder of the game's copyright, as its
      // publisher wrote them; {licence} is the licence's SPDX name ("LicenseRef-…" for one of
      // its own). The lines after it are the launcher's.
      out << Message("The game's files: Copyright (C) {copyright}; licence {licence}")
                 .with("copyright", product::kGameCopyright)
                 .with("licence", product::kGameLicense)
                 .in(translator)
          << "\n";
    }
    out << "Copyright (C) " << kLauncherCopyright << "\n"
        << Message(
               "License GPL-2.0-or-later: GNU GPL version 2 or later "
               "<https://www.gnu.org/licenses/old-licenses/gpl-2.0.html>.\n"
               "This is free software: you are free to change and redistribute it.\n"
               "There is NO WARRANTY, to the extent permitted by law.\n")
               .in(translator);
    return 0;
  }
  if (argc > 2) {
    // TRANSLATORS: here and below, {program} is the program's file name ("quillfen").
    errors << Message("{program}: takes one option at most")
                  .with("program", product::kPackage)
                  .in(translator)
           << "\n";
  } else if (!first.empty() && first.front() == '-') {
    // TRANSLATORS: {option} is what the user typed, as it was typed.
    errors << Message("{program}: unknown option '{option}'")
                  .with("program", product::kPackage)
                  .with("option", std::string(first))
                  .in(translator)
           << "\n";
  } else {
    // TRANSLATORS: {argument} is what the user typed, as it was typed.
    errors << Message("{program}: takes no arguments, but was given '{argument}'")
                  .with("program", product::kPackage)
                  .with("argument", std::string(first))
                  .in(translator)
           << "\n";
  }
  errors << Message("Try '{program} --help' for more information.")
                .with("program", product::kPackage)
                .in(translator)
         << "\n";
  return 2;
}

}  // namespace quillfen::gtk

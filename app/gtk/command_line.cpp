#include "app/gtk/command_line.h"

#include <string_view>

namespace quillfen::gtk {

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
               // keyboards in your language do.
               "Usage: quillfen [OPTION]\n"
               "Plays the DOS game Quillfen in the DOSBox-X emulator, at the screen size "
               "chosen in its window.\n"
               "\n"
               "  -h, --help     show this help and exit\n"
               "      --version  show the version and exit\n"
               "\n"
               "In the window, Ctrl+Q or Ctrl+W closes it and stops the emulator.\n")
               .in(translator);
    return 0;
  }
  if (argc == 2 && first == "--version") {
    out << "quillfen " << QLF_VERSION << "\n";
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
    out << "Copyright (C) 2026 Quillfen\n"
        << Message(
               "License GPL-2.0-or-later: GNU GPL version 2 or later "
               "<https://www.gnu.org/licenses/old-licenses/gpl-2.0.html>.\n"
               "This is free software: you are free to change and redistribute it.\n"
               "There is NO WARRANTY, to the extent permitted by law.\n")
               .in(translator);
    return 0;
  }
  if (argc > 2) {
    errors << Message("quillfen: takes one option at most").in(translator) << "\n";
  } else if (!first.empty() && first.front() == '-') {
    // TRANSLATORS: {option} is what the user typed, as it was typed.
    errors << Message("quillfen: unknown option '{option}'")
                  .with("option", std::string(first))
                  .in(translator)
           << "\n";
  } else {
    // TRANSLATORS: {argument} is what the user typed, as it was typed.
    errors << Message("quillfen: takes no arguments, but was given '{argument}'")
                  .with("argument", std::string(first))
                  .in(translator)
           << "\n";
  }
  errors << Message("Try 'quillfen --help' for more information.").in(translator) << "\n";
  return 2;
}

}  // namespace quillfen::gtk

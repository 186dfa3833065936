#include "app/gtk/command_line.h"

#include <string_view>

namespace quillfen::gtk {

namespace {

constexpr std::string_view kHelp =
    "Usage: quillfen [OPTION]\n"
    "Plays the DOS game Quillfen in the DOSBox-X emulator, at the screen size chosen in its "
    "window.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "In the window, Ctrl+Q or Ctrl+W closes it and stops the emulator.\n";

}  // namespace

std::optional<int> handleCommandLine(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& errors) {
  if (argc < 2) {
    return std::nullopt;
  }
  const std::string_view first = argv[1] != nullptr ? argv[1] : "";
  if (argc == 2 && (first == "--help" || first == "-h")) {
    out << kHelp;
    return 0;
  }
  if (argc == 2 && first == "--version") {
    out << "quillfen " << QLF_VERSION << "\n";
    return 0;
  }
  if (argc > 2) {
    errors << "quillfen: takes one option at most\n";
  } else if (!first.empty() && first.front() == '-') {
    errors << "quillfen: unknown option '" << first << "'\n";
  } else {
    errors << "quillfen: takes no arguments, but was given '" << first << "'\n";
  }
  errors << "Try 'quillfen --help' for more information.\n";
  return 2;
}

}  // namespace quillfen::gtk

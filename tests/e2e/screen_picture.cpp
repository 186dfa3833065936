// Saves what the X server's screen shows as a PNG file, for the README's pictures of more than
// one window (scripts/screenshot).
//   screen_picture FILE.png
#include <iostream>

#include "tests/e2e/png_file.h"
#include "tests/e2e/x11_windows.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: screen_picture FILE.png\n";
    return 2;
  }
  const auto image = quillfen::testing::imageOfScreen();
  if (!image) {
    std::cerr << "screen_picture: cannot read the screen of DISPLAY\n";
    return 1;
  }
  if (!quillfen::testing::savePng(*image, argv[1])) {
    std::cerr << "screen_picture: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}

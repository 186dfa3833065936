#pragma once

#include <filesystem>

#include "tests/e2e/x11_windows.h"

namespace quillfen::testing {

// Writes a window's picture as a PNG file; false when that failed.
bool savePng(const WindowImage& image, const std::filesystem::path& file);

}  // namespace quillfen::testing

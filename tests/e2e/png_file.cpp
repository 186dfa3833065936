/*
 * Wraps a picture's 8-bit RGB bytes in a GdkPixbuf, which encodes them to the file.
 */
#include "tests/e2e/png_file.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>

namespace quillfen::testing {

bool savePng(const WindowImage& image, const std::filesystem::path& file) {
  // The pixbuf borrows the image's bytes; rows are packed, width * 3 bytes each.
  const std::unique_ptr<GdkPixbuf, void (*)(gpointer)> pixbuf(
      gdk_pixbuf_new_from_data(image.rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, image.width,
                               image.height, image.width * 3, nullptr, nullptr),
      g_object_unref);
  return pixbuf && gdk_pixbuf_save(pixbuf.get(), file.c_str(), "png", nullptr, nullptr);
}

}  // namespace quillfen::testing

// Renders the launcher window, as a fresh start shows it, to a PNG file for the README:
//   window_screenshot OUTPUT.png [TEXT_SCALE [rtl|dosbox|long-path]]
// TEXT_SCALE is the desktop's text size (gtk-xft-dpi over 96 dpi), 1 by default; "rtl" lays the
// window out right to left, as a Hebrew or Arabic locale does; "dosbox" plays with Debian's DOSBox
// (/usr/bin/dosbox, as found on PATH by an install without an engine of its own); "long-path"
// shows an emulator's failure whose log lies down a long path, as the controller words it. The
// texts are in the language that LANGUAGE names, from the build's catalogues. It runs under Xvfb
// like the UI tests, with the stand-in emulator as the engine.
#include <gtkmm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <thread>

#include "core/controller/emulator_failure.h"
#include "platform/linux/glib_main_queue.h"
#include "tests/support/launcher_install.h"
#include "tests/ui/shell_test_peer.h"

namespace {

void runLoopFor(std::chrono::milliseconds duration) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4 || !gtk_init_check()) {
    std::fprintf(stderr,
                 "usage, under a display: window_screenshot OUTPUT.png [TEXT_SCALE "
                 "[rtl|dosbox|long-path]]\n");
    return 2;
  }
  const double textScale = argc >= 3 ? std::atof(argv[2]) : 1.0;
  const bool plainDosbox = argc == 4 && std::string_view(argv[3]) == "dosbox";
  const bool longPath = argc == 4 && std::string_view(argv[3]) == "long-path";
  if (argc == 4 && std::string_view(argv[3]) == "rtl") {
    Gtk::Widget::set_default_direction(Gtk::TextDirection::RTL);
  }
  Gtk::Settings::get_default()->property_gtk_xft_dpi() = static_cast<int>(96 * 1024 * textScale);
  int result = 1;
  {
    quillfen::testing::LauncherInstall install;
    install.installCatalogues();
    if (plainDosbox) {
      std::filesystem::remove(install.engine());
      std::filesystem::create_symlink("/usr/bin/dosbox", install.systemPrograms() / "dosbox");
    }
    quillfen::testing::ShellUnderTest shell(
        install.services(std::make_shared<quillfen::linux_platform::GlibMainQueue>(),
                         install.translator()),
        "org.quillfen.Screenshot");
    shell.activate();
    runLoopFor(std::chrono::milliseconds(800));
    if (longPath) {
      shell.statusLine().setText(
          quillfen::emulatorFailureText(
              quillfen::ExitOutcome{.signalled = false, .code = 7, .lastErrorLine = ""},
              "/home/anne-marie/Saved Games/2027-01-04/runs/de-crash-2/state-x/Quillfen/"
              "dosbox-x.log")
              .in(shell.controller().translator()));
      runLoopFor(std::chrono::milliseconds(400));
    }

    GtkWidget* window = GTK_WIDGET(shell.window()->window().gobj());
    GdkPaintable* paintable = gtk_widget_paintable_new(window);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, gtk_widget_get_width(window),
                           gtk_widget_get_height(window));
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, nullptr);
    result = gdk_texture_save_to_png(texture, argv[1]) ? 0 : 1;
    g_object_unref(texture);
    gsk_render_node_unref(node);
    g_object_unref(paintable);

    shell.window()->window().close();
    runLoopFor(std::chrono::milliseconds(50));
  }
  return result;
}

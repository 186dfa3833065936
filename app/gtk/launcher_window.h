// LauncherWindow: the launcher's one window, its controls wired to the application's actions.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <optional>

#include "app/gtk/gtk_controls.h"
#include "app/gtk/immediate_button.h"
#include "app/gtk/window_direction_label.h"
#include "core/base/message.h"
#include "core/controller/shell_interfaces.h"

namespace quillfen::gtk {

// The launcher window, built from the shared measures: the status line, the caption and the
// chooser in a row, Play and Stop in a row, and the note, one below the other, with margins at
// their leading and trailing ends, which GTK mirrors for a right-to-left language by itself. The
// status line and the chooser are the shell's; the window holds the other controls, and
// connects them to the application's actions: Play to app.play, Stop to app.stop, its close to
// app.quit.
class LauncherWindow final : public WindowView {
 public:
  // Its texts come from `translator`; it is one of `application`'s windows, not shown yet.
  LauncherWindow(Gtk::Application& application, GtkStatusLine& status, GtkSizeChooser& sizePopup,
                 const Translator& translator);
  LauncherWindow(const LauncherWindow&) = delete;
  LauncherWindow& operator=(const LauncherWindow&) = delete;

  void show() override;
  void showWithoutFocus() override;
  std::optional<PixelSize> workArea() override;
  void showEngineNote(std::string_view text) override;
  std::optional<PixelPoint> workAreaOrigin() override;
  std::optional<PixelSize> screenSize() override;
  ReadingDirection readingDirection() override;
  std::optional<PixelRect> frame() override;
  std::optional<PixelSize> frameSize() override;
  void moveTo(PixelPoint frameOrigin) override;
  void showSizeNote(std::string_view text) override;

  // Makes the window's surface now, where showing it has not yet; the window takes its class
  // (X11's WM_CLASS) from the program's name then.
  void realize();

 private:
  friend struct ShellTestPeer;

  // Makes the window one of `application`'s, and its controls activate the application's actions.
  void connectToTheActions(Gtk::Application& application);
  // Runs `showIt` with the window put where moveTo asked for before it was shown.
  void placeAsAsked(const std::function<void()>& showIt);

  // Declared before the window, which holds them (GTK lets go of a widget's children when it goes).
  Gtk::Label sizeLabel_;
  ImmediateButton playButton_;
  ImmediateButton stopButton_;
  WindowDirectionLabel infoLabel_;
  // In the window only once there has been a note to show.
  WindowDirectionLabel engineLabel_;
  Gtk::Box sizeRow_{Gtk::Orientation::HORIZONTAL};
  Gtk::Box buttonRow_{Gtk::Orientation::HORIZONTAL};
  // What fills the window: its controls, one row below the other.
  Gtk::Box content_{Gtk::Orientation::VERTICAL};
  Gtk::Window window_;
  // The note's own text, in the user's language, for when no sentence stands in its place.
  Glib::ustring note_;
  // Where the window is to be shown, until it is.
  std::optional<PixelPoint> place_;
};

}  // namespace quillfen::gtk

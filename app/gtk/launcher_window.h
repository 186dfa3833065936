#pragma once

#include <gtkmm.h>

#include <memory>

#include "app/gtk/gtk_controls.h"
#include "app/gtk/immediate_button.h"
#include "app/gtk/window_direction_label.h"
#include "core/base/message.h"
#include "core/controller/shell_interfaces.h"

namespace quillfen::gtk {

// The launcher window: the rows of the shared window description in boxes, which GTK mirrors for
// a right-to-left language by itself. The status line and the chooser are the shell's; the window
// holds the other controls.
class LauncherWindow final : public WindowView {
 public:
  // Its texts come from `translator`.
  LauncherWindow(GtkStatusLine& status, GtkSizeChooser& sizePopup, const Translator& translator);
  LauncherWindow(const LauncherWindow&) = delete;
  LauncherWindow& operator=(const LauncherWindow&) = delete;

  void show() override;
  void showWithoutFocus() override;
  std::optional<PixelSize> workArea() override;
  void showEngineNote(std::string_view text) override;
  std::optional<PixelPoint> workAreaOrigin() override;
  std::optional<PixelSize> screenSize() override;

  Gtk::Window& window() { return window_; }
  // What fills the window: its controls, in their rows.
  Gtk::Box& content() { return content_; }
  Gtk::Label& sizeLabel() { return sizeLabel_; }
  Gtk::Button& playButton() { return playButton_; }
  Gtk::Button& stopButton() { return stopButton_; }
  Gtk::Label& infoLabel() { return infoLabel_; }
  // In the window only once there has been a note to show.
  Gtk::Label& engineLabel() { return engineLabel_; }

 private:
  // Declared before the window, which holds them (GTK lets go of a widget's children when it goes).
  Gtk::Label sizeLabel_;
  ImmediateButton playButton_;
  ImmediateButton stopButton_;
  WindowDirectionLabel infoLabel_;
  WindowDirectionLabel engineLabel_;
  // One per row of two controls.
  std::vector<std::unique_ptr<Gtk::Box>> rows_;
  Gtk::Box content_{Gtk::Orientation::VERTICAL};
  Gtk::Window window_;
};

// Builds the window for the controller, as its window builder, and keeps it. The built window is
// added to `application`, and closing it runs the controller's quit policy.
class LauncherWindowBuilder final : public WindowBuilder {
 public:
  LauncherWindowBuilder(Gtk::Application& application, GtkStatusLine& status,
                        GtkSizeChooser& sizePopup);
  WindowView& buildWindow(AppDelegate& controller) override;

  // The window built, for the shell and the UI tests; null before the build.
  LauncherWindow* built() const { return built_.get(); }

 private:
  Gtk::Application& application_;
  GtkStatusLine& status_;
  GtkSizeChooser& sizePopup_;
  std::unique_ptr<LauncherWindow> built_;
};

}  // namespace quillfen::gtk

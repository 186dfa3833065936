#pragma once

#include <gtkmm.h>

#include <memory>

#include "app/gtk/gtk_controls.h"
#include "app/gtk/root_view.h"
#include "app/gtk/window_direction_label.h"
#include "core/message.h"
#include "core/shell_interfaces.h"

namespace quillfen::gtk {

inline constexpr int kContentWidth = 480;
inline constexpr int kContentHeight = 220;

// The launcher window. The status line and the chooser belong to the controller; the window
// holds the other controls and lets go of all of them when it goes.
class LauncherWindow final : public WindowView {
 public:
  // Its texts come from `translator`.
  LauncherWindow(GtkStatusLine& status, GtkSizeChooser& sizePopup, const Translator& translator);
  LauncherWindow(const LauncherWindow&) = delete;
  LauncherWindow& operator=(const LauncherWindow&) = delete;
  ~LauncherWindow() override;

  void show() override;
  void showWithoutFocus() override;
  std::optional<PixelSize> workArea() override;
  void showEngineNote(std::string_view text) override;
  std::optional<PixelPoint> workAreaOrigin() override;

  Gtk::Window& window() { return window_; }
  RootView& rootView() { return root_; }
  Gtk::Label& sizeLabel() { return sizeLabel_; }
  Gtk::Button& playButton() { return playButton_; }
  Gtk::Button& stopButton() { return stopButton_; }
  Gtk::Label& infoLabel() { return infoLabel_; }
  // In the window only once there has been a note to show.
  Gtk::Label& engineLabel() { return engineLabel_; }

 private:
  Gtk::Window window_;
  RootView root_;
  Gtk::Label sizeLabel_;
  Gtk::Button playButton_;
  Gtk::Button stopButton_;
  WindowDirectionLabel infoLabel_;
  WindowDirectionLabel engineLabel_;
};

// Builds the window for the controller, as its window builder. The built window is added to
// `application`, and closing it runs the controller's quit policy.
class LauncherWindowBuilder final : public WindowBuilder {
 public:
  LauncherWindowBuilder(Gtk::Application& application, GtkStatusLine& status,
                        GtkSizeChooser& sizePopup);
  std::unique_ptr<WindowView> buildWindow(AppDelegate& controller) override;

  // The last window built, for the shell and the UI tests; null before the build.
  LauncherWindow* built() const { return built_; }

 private:
  Gtk::Application& application_;
  GtkStatusLine& status_;
  GtkSizeChooser& sizePopup_;
  LauncherWindow* built_ = nullptr;
};

}  // namespace quillfen::gtk

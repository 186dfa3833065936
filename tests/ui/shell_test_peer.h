// ShellTestPeer: what the UI tests reach of the GTK shell beyond what the program may;
// ShellUnderTest: the shell with a controller of its own, as the program runs it.
#pragma once

#include <gtkmm.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/gtk/control_relays.h"
#include "app/gtk/launcher_application.h"
#include "app/gtk/launcher_shell.h"
#include "app/gtk/window_file_names.h"
#include "tests/support/app_delegate_test_peer.h"

namespace quillfen::gtk {

struct ShellTestPeer {
  // Null before the first activation and after the shutdown.
  static LauncherShell* shell(LauncherApplication& application) { return application.shell_.get(); }
  // Lets go of the window, as the shutdown at the end of a run does.
  static void shutDown(LauncherApplication& application) { application.shell_.reset(); }
  // What the relays keep for the widgets.
  static const std::string& text(const RelayedStatusLine& relay) { return relay.text_; }
  static const std::vector<std::string>& items(const RelayedSizeChooser& relay) {
    return relay.items_;
  }
  static GtkStatusLine& statusLine(LauncherShell& shell) { return shell.statusLine_; }
  static GtkSizeChooser& sizeChooser(LauncherShell& shell) { return shell.sizeChooser_; }
  static LauncherWindow& window(LauncherShell& shell) { return shell.window_; }

  static Gtk::Window& window(LauncherWindow& window) { return window.window_; }
  static Gtk::Box& content(LauncherWindow& window) { return window.content_; }
  static Gtk::Label& sizeLabel(LauncherWindow& window) { return window.sizeLabel_; }
  static Gtk::Button& playButton(LauncherWindow& window) { return window.playButton_; }
  static Gtk::Button& stopButton(LauncherWindow& window) { return window.stopButton_; }
  static Gtk::Label& infoLabel(LauncherWindow& window) { return window.infoLabel_; }
  static Gtk::Label& engineLabel(LauncherWindow& window) { return window.engineLabel_; }
};

}  // namespace quillfen::gtk

namespace quillfen::testing {

// The launcher window's widgets.
class WindowParts {
 public:
  explicit WindowParts(gtk::LauncherWindow& window) : window_(window) {}
  // The window as the controller sees it.
  gtk::LauncherWindow& view() { return window_; }
  Gtk::Window& window() { return gtk::ShellTestPeer::window(window_); }
  // What fills the window: its controls, one row below the other.
  Gtk::Box& content() { return gtk::ShellTestPeer::content(window_); }
  Gtk::Label& sizeLabel() { return gtk::ShellTestPeer::sizeLabel(window_); }
  Gtk::Button& playButton() { return gtk::ShellTestPeer::playButton(window_); }
  Gtk::Button& stopButton() { return gtk::ShellTestPeer::stopButton(window_); }
  Gtk::Label& infoLabel() { return gtk::ShellTestPeer::infoLabel(window_); }
  // In the window only once there has been a note to show.
  Gtk::Label& engineLabel() { return gtk::ShellTestPeer::engineLabel(window_); }

 private:
  gtk::LauncherWindow& window_;
};

// The controller over relayed controls and the GTK application around them, as the program and
// runShell make them, registered but not run: the test drives the main loop itself.
class ShellUnderTest {
 public:
  explicit ShellUnderTest(AppServices services, const char* id = "org.quillfen.LauncherTest")
      : controller_(
            AppDelegate::create(withWindowTexts(std::move(services)), statusRelay_, sizeRelay_)),
        application_(gtk::LauncherApplication::create(*controller_, statusRelay_, sizeRelay_, id,
                                                      Gio::Application::Flags::NON_UNIQUE)) {
    application_->register_application();
  }
  ShellUnderTest(const ShellUnderTest&) = delete;
  ShellUnderTest& operator=(const ShellUnderTest&) = delete;
  ~ShellUnderTest() {
    gtk::ShellTestPeer::shutDown(*application_);
    application_.reset();
  }

  // The application's activation, as a start of the program (or a second one) makes it.
  void activate() { application_->activate(); }
  Gtk::Application& application() { return *application_; }
  AppDelegate& controller() { return *controller_; }
  const Task* process() const { return AppDelegateTestPeer::process(*controller_); }
  // Null until the first activation.
  WindowParts* window() {
    gtk::LauncherShell* shell = gtk::ShellTestPeer::shell(*application_);
    if (shell == nullptr) {
      return nullptr;
    }
    if (!parts_) {
      parts_.emplace(gtk::ShellTestPeer::window(*shell));
    }
    return &*parts_;
  }
  // What the controller has told the controls, before the first activation too.
  const std::string& relayedStatus() const { return gtk::ShellTestPeer::text(statusRelay_); }
  const std::vector<std::string>& relayedItems() const {
    return gtk::ShellTestPeer::items(sizeRelay_);
  }
  // Once activated.
  gtk::GtkStatusLine& statusLine() { return gtk::ShellTestPeer::statusLine(shown()); }
  gtk::GtkSizeChooser& sizeChooser() { return gtk::ShellTestPeer::sizeChooser(shown()); }

 private:
  static AppServices withWindowTexts(AppServices services) {
    // As the program has it: every text the controller writes is the window's.
    services.translator =
        std::make_shared<gtk::WindowTextTranslator>(std::move(services.translator));
    return services;
  }
  gtk::LauncherShell& shown() {
    gtk::LauncherShell* shell = gtk::ShellTestPeer::shell(*application_);
    if (shell == nullptr) {
      std::fputs("the shell was asked for before the first activation\n", stderr);
      std::abort();
    }
    return *shell;
  }

  // Declared before the controller, so that they outlive it.
  gtk::RelayedStatusLine statusRelay_;
  gtk::RelayedSizeChooser sizeRelay_;
  std::shared_ptr<AppDelegate> controller_;
  Glib::RefPtr<gtk::LauncherApplication> application_;
  std::optional<WindowParts> parts_;
};

}  // namespace quillfen::testing

#pragma once

#import <AppKit/AppKit.h>

#include <memory>

#include "app/macos/launcher_window.h"
#include "app/macos/mac_controls.h"
#include "core/controller/app_delegate.h"
#include "platform/macos/mac_services.h"

namespace quillfen::macos {

// The AppKit side of the application: the status line, the chooser and the window, and the
// controller that talks to them.
class MacShell {
 public:
  MacShell() : controller_(AppDelegate::create(macServices(), status_, sizePopup_)) {}
  MacShell(const MacShell&) = delete;
  MacShell& operator=(const MacShell&) = delete;

  AppDelegate& controller() { return *controller_; }
  MacSizeChooser& sizeChooser() { return sizePopup_; }
  // Builds the window, once, around the status line and the chooser; not shown yet.
  MacWindow& buildWindow() {
    window_ = std::make_unique<MacWindow>(status_, sizePopup_, controller_->translator());
    return *window_;
  }

 private:
  static AppServices macServices() {
    return AppServices{
        .preferences = std::make_unique<macos_platform::UserDefaultsPreferences>(),
        .bundle = std::make_unique<macos_platform::MainBundle>(),
        .userFolders = std::make_unique<macos_platform::ApplicationSupportFolders>(),
        .mainQueue = std::make_shared<macos_platform::DispatchMainQueue>(),
        .translator = std::make_shared<macos_platform::BundleTranslator>(),
        // The bundle carries its engine; nothing is looked for outside it.
        .installedPrograms = nullptr,
    };
  }

  // What the controller talks to, declared before it so that they outlive the controller.
  MacStatusLine status_;
  MacSizeChooser sizePopup_;
  std::unique_ptr<MacWindow> window_;
  std::shared_ptr<AppDelegate> controller_;
};

}  // namespace quillfen::macos

#pragma once

#import <AppKit/AppKit.h>

#include <memory>

#include "app/macos/mac_controls.h"
#include "core/controller/app_delegate.h"
#include "platform/macos/mac_services.h"

namespace quillfen::macos {

// The AppKit side of the application: the status line, the chooser and the window (with its
// builder), and the controller that talks to them. `target` receives the window's actions.
class MacShell {
 public:
  explicit MacShell(id target)
      : builder_(target, status_, sizePopup_),
        controller_(AppDelegate::create(macos_platform::macServices(), status_, sizePopup_)) {}
  MacShell(const MacShell&) = delete;
  MacShell& operator=(const MacShell&) = delete;

  AppDelegate& controller() { return *controller_; }
  MacWindowBuilder& builder() { return builder_; }

 private:
  // What the controller talks to, declared before it so that it outlives the controller.
  MacStatusLine status_;
  MacSizeChooser sizePopup_;
  MacWindowBuilder builder_;
  std::shared_ptr<AppDelegate> controller_;
};

}  // namespace quillfen::macos

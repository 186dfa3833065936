#pragma once

// The main thread's queue through GLib (MainQueue on Linux).

#include <functional>

#include "core/base/platform_services.h"

namespace quillfen::linux_platform {

// Posts to GLib's default main context, which the GTK shell runs on its main thread. Attaching a
// source is safe from any thread and wakes the loop (unlike gtkmm's signal_idle()).
class GlibMainQueue final : public MainQueue {
 public:
  void post(std::function<void()> block) override;
};

}  // namespace quillfen::linux_platform

#pragma once

// The connected gamepads through SDL, loaded when first asked (GamepadScanner on Linux).

#include <vector>

#include "core/base/platform_services.h"

namespace quillfen::linux_platform {

// The pads through SDL 2's game-controller API, with SDL loaded at the first look (the launcher
// does not link it, so a start that needs no look never pays for it). Its SDL is the system's,
// the one that the shipped DOSBox-X links, with the same mapping database.
class SdlGamepads final : public GamepadScanner {
 public:
  SdlGamepads() = default;
  SdlGamepads(const SdlGamepads&) = delete;
  SdlGamepads& operator=(const SdlGamepads&) = delete;
  ~SdlGamepads() override;

  std::vector<ConnectedPad> connectedPads() override;

 private:
  void* symbol(const char* name) const;
  void* library_ = nullptr;
};

}  // namespace quillfen::linux_platform

#pragma once

#include "core/app_delegate.h"

namespace quillfen::linux_platform {

// The Linux services: key-file preferences, the install's own resource folder, the XDG data
// folder and GLib's main context.
AppServices linuxServices();

}  // namespace quillfen::linux_platform

#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace quillfen::bench {

// Whether a launcher holds its name on the session bus now (one that was killed a moment ago
// may still, until the bus notices: a start then would hand over to it).
inline bool launcherNameOwned() {
  std::string output;
  if (FILE* pipe = popen(
          "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
          "org.freedesktop.DBus.NameHasOwner string:org.quillfen.Launcher 2>/dev/null",
          "r")) {
    char buffer[256];
    while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) {
      output.append(buffer, read);
    }
    pclose(pipe);
  }
  return output.find("boolean true") != std::string::npos;
}

// Waits, up to 30 s, until no launcher holds the name.
inline void awaitLauncherNameFree() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (launcherNameOwned() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace quillfen::bench

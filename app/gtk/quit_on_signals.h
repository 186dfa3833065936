// QuitOnSignals: SIGTERM, SIGINT and SIGHUP turned into the launcher's quit, on the main loop.
#pragma once

#include <glib.h>

#include <functional>
#include <vector>

namespace quillfen::gtk {

// Notes SIGTERM, SIGINT and SIGHUP for as long as it lives (logging out, a terminal's Ctrl+C, a
// closed terminal), from before the first emulator starts, and runs the quit action on the main
// loop once it has been given one. Main thread only.
class QuitOnSignals {
 public:
  QuitOnSignals();
  QuitOnSignals(const QuitOnSignals&) = delete;
  QuitOnSignals& operator=(const QuitOnSignals&) = delete;
  ~QuitOnSignals();

  // Whether one of them has arrived (and been seen by the main loop).
  bool asked() const { return asked_; }
  void setQuit(std::function<void()> quit) { quit_ = std::move(quit); }

 private:
  static gboolean onSignal(gpointer self);

  std::function<void()> quit_;
  bool asked_ = false;
  std::vector<guint> sources_;
};

}  // namespace quillfen::gtk

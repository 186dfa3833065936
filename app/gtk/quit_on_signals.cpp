#include "app/gtk/quit_on_signals.h"

#include <glib-unix.h>
#include <signal.h>

namespace quillfen::gtk {

QuitOnSignals::QuitOnSignals() {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    sources_.push_back(g_unix_signal_add(signal, &QuitOnSignals::onSignal, this));
  }
}

QuitOnSignals::~QuitOnSignals() {
  for (const guint source : sources_) {
    g_source_remove(source);
  }
}

// On the main thread, from the main loop (GLib turns the signal into an event there).
gboolean QuitOnSignals::onSignal(gpointer self) {
  auto* quitting = static_cast<QuitOnSignals*>(self);
  quitting->asked_ = true;
  if (quitting->quit_) {
    quitting->quit_();
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace quillfen::gtk

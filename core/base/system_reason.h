#pragma once

#include <string>

namespace quillfen {

// The system's own wording for an errno value or a signal number, in the user's language and in
// UTF-8 whatever the locale's charset (a Latin-1 locale's "Permission non accordée" would
// otherwise reach the window as bytes that GTK cannot show).
std::string systemErrorReason(int errnum);
// Main thread only: strsignal may share one buffer between threads. glibc and macOS name every
// number ("Unknown signal 99").
std::string systemSignalName(int signal);

}  // namespace quillfen

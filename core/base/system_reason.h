#pragma once

// The system's own words for an errno value or a signal, in the user's language and in UTF-8:
// systemErrorReason(ENOENT) is "No such file or directory" in an English locale.

#include <string>
#include <string_view>

namespace quillfen {

class Translator;

// The system's own wording for an errno value or a signal number, in the user's language and in
// UTF-8 whatever the locale's charset (a Latin-1 locale's "Permission non accordée" would
// otherwise reach the window as bytes that GTK cannot show).
std::string systemErrorReason(int errnum);
// Main thread only: strsignal may share one buffer between threads. glibc and macOS name every
// number ("Unknown signal 99").
std::string systemSignalName(int signal);

// A reason or a signal's name as the two above gave it, as the user's language words it. The
// system's own wording stays, as the word the user may look up; only where the C library had no
// catalogue for the language (Debian has none for Hebrew) and so answered in its English, the
// few reasons and signals that a status names (no space, no permission, a read-only file system,
// a file too large, a missing file, too many open files; SIGSEGV, SIGABRT, SIGKILL, SIGBUS,
// SIGILL, SIGFPE) are put in the words of the launcher's own catalogue.
std::string reasonInLanguage(std::string_view systemWording, const Translator& translator);

}  // namespace quillfen

#include "core/base/system_reason.h"

#include <iconv.h>
#include <langinfo.h>
#include <string.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <string_view>

#include "core/base/message.h"
#include "core/base/valid_utf8.h"

namespace quillfen {

namespace {

bool isUtf8(std::string_view text) {
  return validUtf8(text) == text;
}

// `text` in the locale's charset, made UTF-8; anything that does not convert becomes U+FFFD.
std::string fromLocaleCharset(std::string_view text) {
  if (isUtf8(text)) {
    return std::string(text);  // ASCII and UTF-8 locales: nothing to do
  }
  const char* charset = ::nl_langinfo(CODESET);
  const iconv_t converter = ::iconv_open("UTF-8", charset != nullptr ? charset : "");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    return validUtf8(text);
  }
  std::string input(text);
  std::string output(input.size() * 4 + 4, '\0');
  char* in = input.data();
  std::size_t inLeft = input.size();
  char* out = output.data();
  std::size_t outLeft = output.size();
  const std::size_t rc = ::iconv(converter, &in, &inLeft, &out, &outLeft);
  ::iconv_close(converter);
  if (rc == static_cast<std::size_t>(-1) || inLeft != 0) {
    return validUtf8(text);
  }
  output.resize(output.size() - outLeft);
  return validUtf8(output);
}

// Each in the C library's English (glibc's, and macOS's too for most), which is also the key of
// its translation in the launcher's catalogue.
const std::array<Message, 13>& ownWordings() {
  static const std::array<Message, 13> wordings{
      // TRANSLATORS: the system's reason for an error (ENOSPC), shown where the C library has
      // no words for it in your language; where it has (German, French), use its own words.
      Message("No space left on device"),
      // TRANSLATORS: the system's reason (EACCES), as the one above.
      Message("Permission denied"),
      // TRANSLATORS: the system's reason (EPERM), as the one above.
      Message("Operation not permitted"),
      // TRANSLATORS: the system's reason (EROFS), as the one above.
      Message("Read-only file system"),
      // TRANSLATORS: the system's reason (EFBIG), as the one above.
      Message("File too large"),
      // TRANSLATORS: the system's reason (ENOENT), as the one above.
      Message("No such file or directory"),
      // TRANSLATORS: the system's reason (EMFILE), as the one above.
      Message("Too many open files"),
      // TRANSLATORS: the system's name of the signal that ended the emulator (SIGSEGV), shown
      // where the C library has no words for it in your language; where it has (German,
      // French), use its own words.
      Message("Segmentation fault"),
      // TRANSLATORS: the system's name of a signal (SIGABRT), as the one above.
      Message("Aborted"),
      // TRANSLATORS: the system's name of a signal (SIGKILL), as the one above.
      Message("Killed"),
      // TRANSLATORS: the system's name of a signal (SIGBUS), as the one above.
      Message("Bus error"),
      // TRANSLATORS: the system's name of a signal (SIGILL), as the one above.
      Message("Illegal instruction"),
      // TRANSLATORS: the system's name of a signal (SIGFPE), as the one above.
      Message("Floating point exception"),
  };
  return wordings;
}

}  // namespace

std::string reasonInLanguage(std::string_view systemWording, const Translator& translator) {
  for (const Message& own : ownWordings()) {
    if (systemWording == own.id()) {
      return own.in(translator);
    }
  }
  return std::string(systemWording);
}

std::string systemErrorReason(int errnum) {
  // strerror_r is thread-safe, unlike strerror; glibc and the BSDs give it different forms.
  char buffer[256] = "Unknown error";
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
  const char* reason = ::strerror_r(errnum, buffer, sizeof buffer);
#else
  const char* reason = ::strerror_r(errnum, buffer, sizeof buffer) == 0 ? buffer : "Unknown error";
#endif
  return fromLocaleCharset(reason != nullptr ? reason : "Unknown error");
}

std::string systemSignalName(int signal) {
  const char* name = ::strsignal(signal);
  return fromLocaleCharset(name != nullptr ? name : "unknown signal");
}

}  // namespace quillfen

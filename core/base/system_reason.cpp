#include "core/base/system_reason.h"

#include <iconv.h>
#include <langinfo.h>
#include <string.h>

#include <cerrno>
#include <csignal>
#include <string_view>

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

}  // namespace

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

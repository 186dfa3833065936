#include "platform/linux/terminal_text.h"

#include <glib.h>

#include <array>
#include <cerrno>
#include <memory>
#include <optional>

namespace quillfen::linux_platform {

namespace {

using Converted = std::unique_ptr<gchar, decltype(&g_free)>;

// The marks that order right-to-left text in the window (isolates, LRM, RLM, ALM): a terminal
// shows them as boxes or as nothing, and a copied command line would carry them along.
constexpr std::array<std::string_view, 7> kDirectionMarks{"\u2066", "\u2067", "\u2068", "\u2069",
                                                          "\u200E", "\u200F", "\u061C"};

std::string withoutDirectionMarks(std::string_view utf8) {
  std::string text;
  text.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    bool mark = false;
    for (const std::string_view m : kDirectionMarks) {
      if (utf8.substr(i, m.size()) == m) {
        i += m.size();
        mark = true;
        break;
      }
    }
    if (!mark) {
      text += utf8[i++];
    }
  }
  return text;
}

// Hebrew's hyphen (maqaf), which no 8-bit Hebrew charset of a terminal holds and no
// transliteration table knows, reads as a hyphen.
std::string maqafAsHyphen(std::string_view text) {
  constexpr std::string_view maqaf = "\u05BE";
  std::string replaced;
  replaced.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at, maqaf.size()) == maqaf) {
      replaced += '-';
      at += maqaf.size();
    } else {
      replaced += text[at++];
    }
  }
  return replaced;
}

// `utf8` in `charset` through iconv's transliteration; nothing when iconv cannot. (g_convert
// refuses what iconv only transliterated, so iconv is called itself.)
std::optional<std::string> transliterated(std::string_view utf8, const char* charset) {
  const std::string to = std::string(charset) + "//TRANSLIT";
  const GIConv converter = g_iconv_open(to.c_str(), "UTF-8");
  if (converter == reinterpret_cast<GIConv>(-1)) {
    return std::nullopt;
  }
  std::string input(utf8);
  gchar* in = input.data();
  gsize inLeft = input.size();
  std::string output(input.size() * 2 + 16, '\0');
  gsize produced = 0;
  bool failed = false;
  while (inLeft > 0) {
    gchar* out = output.data() + produced;
    gsize outLeft = output.size() - produced;
    const gsize result = g_iconv(converter, &in, &inLeft, &out, &outLeft);
    produced = output.size() - outLeft;
    if (result == static_cast<gsize>(-1)) {
      if (errno == E2BIG) {
        output.resize(output.size() * 2);
        continue;
      }
      failed = true;
      break;
    }
  }
  if (!failed) {
    // The end of a charset that shifts between states.
    gchar* out = output.data() + produced;
    gsize outLeft = output.size() - produced;
    failed = g_iconv(converter, nullptr, nullptr, &out, &outLeft) == static_cast<gsize>(-1);
    produced = output.size() - outLeft;
  }
  g_iconv_close(converter);
  if (failed) {
    return std::nullopt;
  }
  output.resize(produced);
  return output;
}

}  // namespace

std::string inTerminalCharset(std::string_view utf8) {
  if (!g_utf8_validate(utf8.data(), static_cast<gssize>(utf8.size()), nullptr)) {
    return std::string(utf8);
  }
  std::string text = withoutDirectionMarks(utf8);
  const char* charset = nullptr;
  if (g_get_charset(&charset) || charset == nullptr) {
    return text;
  }
  text = maqafAsHyphen(text);
  // The locale's own transliteration first (’ as ', „ as ,,), "?" only where it has none.
  if (auto closest = transliterated(text, charset)) {
    return *closest;
  }
  gsize written = 0;
  Converted converted(g_convert_with_fallback(text.data(), static_cast<gssize>(text.size()),
                                              charset, "UTF-8", "?", nullptr, &written, nullptr),
                      &g_free);
  if (!converted) {
    return text;
  }
  return std::string(converted.get(), written);
}

}  // namespace quillfen::linux_platform

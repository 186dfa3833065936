#include "core/base/message.h"

#include <algorithm>

#include "core/base/valid_utf8.h"

namespace quillfen {

namespace {

constexpr std::string_view kEllipsis = "\u2026";
constexpr std::string_view kIsolateEnd = "\u2069";

class Untranslated final : public Translator {
 public:
  std::string_view translate(const char* id) const override { return id; }
};

}  // namespace

const Translator& untranslated() {
  static const Untranslated instance;
  return instance;
}

std::string Translator::displayFileName(std::string_view fileName) const {
  return validUtf8(fileName);
}

Message& Message::with(std::string_view name, std::string value) & {
  values_.push_back({std::string(name), std::move(value)});
  return *this;
}

Message&& Message::with(std::string_view name, std::string value) && {
  return std::move(with(name, std::move(value)));
}

Message& Message::withFileName(std::string_view name, std::string fileName) & {
  values_.push_back({std::string(name), std::move(fileName), true});
  return *this;
}

Message&& Message::withFileName(std::string_view name, std::string fileName) && {
  return std::move(withFileName(name, std::move(fileName)));
}

std::string Message::in(const Translator& translator) const {
  const std::string_view wording = translator.translate(id_);
  std::string text;
  text.reserve(wording.size());
  // One pass over the wording only, so that a value is never read for placeholders itself.
  std::size_t from = 0;
  while (from < wording.size()) {
    const std::size_t open = wording.find('{', from);
    const std::size_t close =
        open == std::string_view::npos ? std::string_view::npos : wording.find('}', open);
    if (close == std::string_view::npos) {
      text.append(wording.substr(from));
      break;
    }
    const std::string_view name = wording.substr(open + 1, close - open - 1);
    const auto value = std::find_if(values_.begin(), values_.end(),
                                    [name](const auto& entry) { return entry.name == name; });
    text.append(wording.substr(from, open - from));
    if (value != values_.end()) {
      const std::string shown =
          value->fileName ? translator.displayFileName(value->text) : validUtf8(value->text);
      text.append(shown);
      from = close + 1;
      // A value that ends in an ellipsis (a line cut short) ends the sentence with it: the full
      // stop after it goes, also after the isolate that closes it.
      if (shown.ends_with(kEllipsis)) {
        if (wording.substr(from).starts_with(kIsolateEnd)) {
          text.append(kIsolateEnd);
          from += kIsolateEnd.size();
        }
        if (wording.substr(from).starts_with('.')) {
          ++from;
        }
      }
    } else {
      // Not a placeholder of this text: kept as written.
      text.push_back('{');
      from = open + 1;
    }
  }
  return text;
}

}  // namespace quillfen

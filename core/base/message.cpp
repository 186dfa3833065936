/*
 * Builds a message in two stages: the with functions only store raw values with their kind, and
 * in() does all conversion, translation and filling for the translator it is given. The same
 * message can therefore be shown through several translators, and comparing two messages compares
 * raw values.
 */
#include "core/base/message.h"

#include <algorithm>

#include "core/base/placeholders.h"
#include "core/base/platform_services.h"
#include "core/base/system_reason.h"
#include "core/base/valid_utf8.h"

namespace quillfen {

namespace {

constexpr std::string_view kEllipsis = "\u2026";
constexpr std::string_view kIsolateEnd = "\u2069";

// A value that ends in an ellipsis (a line cut short) ends the sentence with it: the full stop
// after its slot goes, also after the isolate that closes it.
void dropFullStopsAfter(std::string& wording, std::string_view name) {
  const std::string slot = "{" + std::string(name) + "}";
  // The search resumes behind the slot, and erasing happens only there, so positions already
  // passed stay valid.
  for (std::size_t at = wording.find(slot); at != std::string::npos;
       at = wording.find(slot, at + slot.size())) {
    std::size_t after = at + slot.size();
    if (std::string_view(wording).substr(after).starts_with(kIsolateEnd)) {
      after += kIsolateEnd.size();
    }
    if (std::string_view(wording).substr(after).starts_with('.')) {
      wording.erase(after, 1);
    }
  }
}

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
  // Inside the body *this is an lvalue, so this calls the & overload and does not recurse.
  return std::move(with(name, std::move(value)));
}

Message& Message::withFileName(std::string_view name, std::string fileName) & {
  values_.push_back({std::string(name), std::move(fileName), Kind::fileName});
  return *this;
}

Message&& Message::withFileName(std::string_view name, std::string fileName) && {
  return std::move(withFileName(name, std::move(fileName)));
}

Message& Message::withSystemWording(std::string_view name, std::string wording) & {
  values_.push_back({std::string(name), std::move(wording), Kind::systemWording});
  return *this;
}

Message&& Message::withSystemWording(std::string_view name, std::string wording) && {
  return std::move(withSystemWording(name, std::move(wording)));
}

std::string Message::in(const Translator& translator) const {
  std::vector<std::string> shown;
  shown.reserve(values_.size());
  for (const Value& value : values_) {
    switch (value.kind) {
      case Kind::fileName:
        shown.push_back(translator.displayFileName(value.text));
        break;
      case Kind::systemWording:
        // The own wordings carry no values, so the nested in() that this may reach goes no deeper.
        shown.push_back(reasonInLanguage(validUtf8(value.text), translator));
        break;
      case Kind::text:
        shown.push_back(validUtf8(value.text));
        break;
    }
  }
  // Slots hold views into shown, so they are made only once it has stopped growing.
  std::vector<Slot> slots;
  slots.reserve(values_.size());
  for (std::size_t i = 0; i < values_.size(); ++i) {
    slots.push_back({values_[i].name, shown[i]});
  }
  // A copy, since full stops are cut from it; cutting after translation follows the translator's
  // punctuation.
  std::string wording(translator.translate(id_));
  for (auto slot = slots.begin(); slot != slots.end(); ++slot) {
    // As the filler, only the first value of a name counts.
    const bool first = std::none_of(
        slots.begin(), slot, [&slot](const Slot& earlier) { return earlier.name == slot->name; });
    // Tests the converted text, not the stored one, because translation may change how it ends.
    if (first && slot->value.ends_with(kEllipsis)) {
      dropFullStopsAfter(wording, slot->name);
    }
  }
  return fillSlots(wording, slots);
}

}  // namespace quillfen

#pragma once

// Message, one text of the launcher's, translatable, with its values filled in afterwards:
//   Message("Cannot start {path}").with("path", file).in(translator)

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillfen {

// Where the texts come from in the user's language: core/base/platform_services.h.
class Translator;

// Answers every text in English: the launcher without catalogues, and its tests.
const Translator& untranslated();

// One whole text of the launcher's own. Its English wording is the key of its translations
// (the build's template collects every `Message("…")`), and `{name}` in it stands for a value
// that is filled in after the translation, so that a translator can move it.
class Message {
 public:
  // `id` is a string literal: its storage outlives every message.
  explicit Message(const char* id) : id_(id) {}

  Message& with(std::string_view name, std::string value) &;
  Message&& with(std::string_view name, std::string value) &&;
  // A value that is a file name: shown as the translator shows file names.
  Message& withFileName(std::string_view name, std::string fileName) &;
  Message&& withFileName(std::string_view name, std::string fileName) &&;
  // A value that is the system's reason or a signal's name (systemErrorReason, systemSignalName):
  // shown in the translator's language where the system had no words in it (reasonInLanguage).
  Message& withSystemWording(std::string_view name, std::string wording) &;
  Message&& withSystemWording(std::string_view name, std::string wording) &&;

  const char* id() const { return id_; }
  // The text in the translator's language (its English wording for `untranslated()`), with the
  // values in place. A value is put in as it is (braces in a path stay braces), except that it is
  // made valid UTF-8, so that any bytes (an emulator's line, a system's reason) are safe to show.
  // A value that ends in "…" takes the full stop that follows it in the wording. The slots are
  // filled as fillSlots fills them: a brace that names no value stays as written.
  std::string in(const Translator& translator) const;

  friend bool operator==(const Message& a, const Message& b) {
    return std::string_view(a.id_) == b.id_ && a.values_ == b.values_;
  }

 private:
  enum class Kind { text, fileName, systemWording };
  struct Value {
    std::string name;
    std::string text;
    Kind kind = Kind::text;
    friend bool operator==(const Value&, const Value&) = default;
  };

  const char* id_;
  std::vector<Value> values_;
};

}  // namespace quillfen

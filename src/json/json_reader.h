// A bounded reader for one JSON value, for text from users and other programs
// (shot files, a golf simulator's replies). Any input is safe: nesting is limited,
// numbers are read with "." whatever the locale, \u escapes become UTF-8 (a
// lone surrogate becomes U+FFFD), and nothing is thrown.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sd::json {

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };

  // Defined where JsonValue is complete: a member holding pairs of the type
  // itself cannot be destroyed or copied inside the class (clang refuses).
  JsonValue();
  JsonValue(const JsonValue&);
  JsonValue(JsonValue&&) noexcept;
  JsonValue& operator=(const JsonValue&);
  JsonValue& operator=(JsonValue&&) noexcept;
  ~JsonValue();

  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<JsonValue> array;
  std::vector<std::pair<std::string, JsonValue>> object;  // in the order received

  // The member `key` of an object (the last one when repeated); null if none.
  const JsonValue* find(std::string_view key) const;
  bool is_number() const { return kind == Kind::Number; }
  bool is_string() const { return kind == Kind::String; }
  bool is_object() const { return kind == Kind::Object; }
};

// Deepest nesting parse_json accepts (the outermost value is level 1).
constexpr int kJsonMaxDepth = 32;

// Parses `text` as exactly one value (white space around it allowed). On
// failure returns false and says what and where in `error`.
bool parse_json(std::string_view text, JsonValue& out, std::string& error);

}  // namespace sd::json

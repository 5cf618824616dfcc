// A small reader for one JSON value (objects, arrays, strings, numbers,
// true/false/null). Enough for shot files; no dependencies. Nesting is
// limited to 32 levels; every read is bounded by the text.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace sd::sim {

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<JsonValue> array;
  std::map<std::string, JsonValue> object;
};

// Parses `text` as exactly one value (surrounding white space allowed).
// On failure returns false and says where in `error`.
bool parse_json(const std::string& text, JsonValue& out, std::string& error);

}  // namespace sd::sim

// A small JSON writer: objects, arrays, numbers, texts, booleans. Enough for
// the tools' output; numbers use "." whatever the locale (they are not
// formatted through the C library), non-finite numbers are written as null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

class JsonWriter {
 public:
  JsonWriter& begin_object();
  // An object that is one record of a tool's output: it starts with
  // "schema_version" and "time" (UTC, ISO 8601, now).
  JsonWriter& begin_record(int schema_version);
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view name);
  JsonWriter& value(double number);
  JsonWriter& value(float number) { return value(static_cast<double>(number)); }
  JsonWriter& value(std::int64_t number);
  JsonWriter& value(int number) { return value(static_cast<std::int64_t>(number)); }
  JsonWriter& value(unsigned number) { return value(static_cast<std::int64_t>(number)); }
  JsonWriter& value(bool flag);
  JsonWriter& value(std::string_view text);
  JsonWriter& value(const char* text) { return value(std::string_view(text == nullptr ? "" : text)); }
  JsonWriter& null();

  // key(name).value(v) in one step.
  template <typename T>
  JsonWriter& field(std::string_view name, const T& v) {
    key(name);
    return value(v);
  }
  // An array of numbers.
  JsonWriter& numbers(std::string_view name, const float* values, int count);

  const std::string& text() const { return out_; }

 private:
  void separate();

  std::string out_;
  std::vector<bool> first_;  // per open container: nothing written in it yet
  bool after_key_ = false;
};

// `text` as a JSON string literal, quotes included.
std::string json_quote(std::string_view text);

}  // namespace tools

/*
 * Builds JSON text by appending to one string, with no tree in between. Each value, key or opening
 * bracket first goes through separate(), which decides on the comma from a stack holding one flag
 * per open container. Calls must nest properly: every begin needs its end, and inside an object a
 * key must come before each value, as nothing here checks the order.
 */
#include "json_writer.h"

#include "utc_time.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tools {

std::string json_quote(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          // Device texts are 8-bit; anything outside ASCII is escaped as its byte value
          // so the output stays valid UTF-8.
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

void JsonWriter::separate() {
  // A value right after its key takes no comma; key() has already placed the one for the pair.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // With no container open this is a top-level value, and there is no flag to look at.
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

JsonWriter& JsonWriter::begin_record(int schema_version) {
  return begin_object().field("schema_version", schema_version).field("time", utc_now_text());
}

JsonWriter& JsonWriter::begin_object() {
  separate();
  out_ += '{';
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::end_object() {
  out_ += '}';
  // Popping an empty vector is undefined, so an end without its begin must not happen.
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  separate();
  out_ += '[';
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  out_ += ']';
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  separate();
  out_ += json_quote(name);
  out_ += ':';
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(double number) {
  // This has to return before separate(), because null() calls it itself; a second call would turn
  // [null] into [,null].
  if (!std::isfinite(number)) return null();
  separate();
  // Seven significant digits, as "%.7g" gives them in the C locale, but never a decimal comma.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, number, std::chars_format::general, 7);
  out_.append(buf, r.ptr);
  return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number) {
  separate();
  out_ += std::to_string(number);
  return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
  separate();
  out_ += flag ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
  separate();
  out_ += json_quote(text);
  return *this;
}

JsonWriter& JsonWriter::null() {
  separate();
  out_ += "null";
  return *this;
}

JsonWriter& JsonWriter::numbers(std::string_view name, const float* values, int count) {
  key(name);
  begin_array();
  for (int i = 0; i < count; ++i) value(values[i]);
  return end_array();
}

}  // namespace tools

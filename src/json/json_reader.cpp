/*
 * Parses one JSON text into a JsonValue tree by recursive descent and looks members up in it.
 * parse_json runs a Reader whose value() picks a branch by the first character; array() and
 * object() call value() again for their elements, one level deeper. All branches share one cursor,
 * which moves forward only, and one error text, which keeps the first failure. A false result
 * unwinds the recursion at once, so the cursor still marks the place of the failure when the
 * message is built.
 */
#include "json/json_reader.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace sd::json {

JsonValue::JsonValue() = default;
JsonValue::JsonValue(const JsonValue&) = default;
JsonValue::JsonValue(JsonValue&&) noexcept = default;
JsonValue& JsonValue::operator=(const JsonValue&) = default;
JsonValue& JsonValue::operator=(JsonValue&&) noexcept = default;
JsonValue::~JsonValue() = default;

// Searching from the back makes the last of several equal keys win. The pointer refers into this
// value, so changing or destroying the object can invalidate it.
const JsonValue* JsonValue::find(std::string_view key) const {
  if (kind != Kind::Object) return nullptr;
  for (auto it = object.rbegin(); it != object.rend(); ++it)
    if (it->first == key) return &it->second;
  return nullptr;
}

namespace {

// Expects a code point up to 0x10FFFF that is no surrogate; escape() replaces those beforehand.
// For example 0xE9 takes the two-byte branch: 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9.
void append_utf8(std::string& s, std::uint32_t cp) {
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

class Reader {
 public:
  explicit Reader(std::string_view t) : p_(t.data()), begin_(t.data()), end_(t.data() + t.size()) {}

  bool value(JsonValue& v, int depth) {
    skip();
    // Scalars count as a level too: 32 nested arrays pass if the innermost is empty, but a number
    // inside it would be level 33 and is refused. This check also bounds the recursion, and so the
    // stack.
    if (depth > kJsonMaxDepth) return fail("nested too deeply");
    if (p_ >= end_) return fail("value expected");
    switch (*p_) {
      case '{': return object(v, depth);
      case '[': return array(v, depth);
      case '"': v.kind = JsonValue::Kind::String; return string(v.string);
      case 't': return word("true", v, JsonValue::Kind::Bool, true);
      case 'f': return word("false", v, JsonValue::Kind::Bool, false);
      case 'n': return word("null", v, JsonValue::Kind::Null, false);
      default: return number(v);
    }
  }

  bool at_end() {
    skip();
    return p_ == end_;
  }
  // The offset is the cursor's position now, not a stored one, so nothing may move the cursor
  // between the failure and this call.
  std::string error() const { return error_ + " at offset " + std::to_string(p_ - begin_); }
  bool fail(const char* what) {
    // Callers add their own message while unwinding, as object() does after a bad key string; the
    // innermost one is the more precise and stays.
    if (error_.empty()) error_ = what;
    return false;
  }

 private:
  void skip() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n')) ++p_;
  }
  bool expect(char c) {
    skip();
    if (p_ < end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }
  bool word(std::string_view w, JsonValue& v, JsonValue::Kind kind, bool b) {
    // The length is compared first so that the view stays inside the text. Only a prefix is
    // matched: the x of "nullx" is left for the caller, which then finds no comma, bracket or end
    // there.
    if (static_cast<std::size_t>(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w)
      return fail("unknown word");
    p_ += w.size();
    v.kind = kind;
    v.boolean = b;
    return true;
  }
  bool number(JsonValue& v) {
    // JSON's grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    const char* start = p_;
    const char* q = p_;
    // False when no digit was consumed, which is how "1." and "1e" are refused.
    auto digits = [&] {
      const char* d = q;
      while (q < end_ && *q >= '0' && *q <= '9') ++q;
      return q > d;
    };
    if (q < end_ && *q == '-') ++q;
    // A leading zero ends the integer part. "01" therefore reads as 0, and the remaining 1 fails
    // as text after the value.
    if (q < end_ && *q == '0') {
      ++q;
    } else if (!digits()) {
      return fail("unexpected character");
    }
    if (q < end_ && *q == '.') {
      ++q;
      if (!digits()) return fail("bad number");
    }
    if (q < end_ && (*q == 'e' || *q == 'E')) {
      ++q;
      if (q < end_ && (*q == '+' || *q == '-')) ++q;
      if (!digits()) return fail("bad number");
    }
    double d = 0;
    // from_chars also knows words such as "inf", and a shorter match would satisfy it; the scan
    // above has already fixed the exact range, so neither gets through.
    const auto r = std::from_chars(start, q, d);
    if (r.ec == std::errc::result_out_of_range) {
      // Beyond a double: a tiny number reads as 0, a huge one as an infinity.
      const std::string_view t(start, static_cast<std::size_t>(q - start));
      const bool tiny = t.find("e-") != t.npos || t.find("E-") != t.npos || t.rfind("0.", 0) == 0 ||
                        t.rfind("-0.", 0) == 0;
      d = tiny ? 0.0 : std::numeric_limits<double>::infinity();
      // The sign is put back here, so -1e400 becomes minus infinity.
      if (*start == '-') d = -d;
    } else if (r.ec != std::errc() || r.ptr != q) {
      return fail("bad number");
    }
    p_ = q;
    v.kind = JsonValue::Kind::Number;
    v.number = d;
    return true;
  }
  // Moves the cursor only when all four digits are valid. On failure `out` may hold a partial
  // value and must not be used.
  bool hex4(std::uint32_t& out) {
    if (end_ - p_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = p_[i];
      out <<= 4;
      if (c >= '0' && c <= '9') {
        out |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        out |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        out |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    p_ += 4;
    return true;
  }
  // The caller has passed the backslash and made sure that one more character exists, so the first
  // read needs no check.
  bool escape(std::string& s) {
    const char c = *p_++;
    switch (c) {
      case '"': s += '"'; return true;
      case '\\': s += '\\'; return true;
      case '/': s += '/'; return true;
      case 'n': s += '\n'; return true;
      case 't': s += '\t'; return true;
      case 'r': s += '\r'; return true;
      case 'b': s += '\b'; return true;
      case 'f': s += '\f'; return true;
      case 'u': {
        std::uint32_t cp = 0;
        if (!hex4(cp)) return fail("bad escape");
        if (cp >= 0xD800 && cp < 0xDC00) {
          std::uint32_t low = 0;
          if (end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
            p_ += 2;
            if (!hex4(low)) return fail("bad escape");
          }
          cp = (low >= 0xDC00 && low < 0xE000) ? 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00) : 0xFFFD;
        } else if (cp >= 0xDC00 && cp < 0xE000) {
          cp = 0xFFFD;
        }
        append_utf8(s, cp);
        return true;
      }
      default: return fail("bad escape");
    }
  }
  bool string(std::string& s) {
    ++p_;  // opening quote
    for (;;) {
      // Plain characters are copied as whole runs. The unsigned cast in the loop matters where
      // char is signed: bytes from 0x80 up would otherwise be negative and count as control
      // characters.
      const char* run = p_;
      while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
      s.append(run, p_);
      if (p_ >= end_) return fail("unterminated string");
      if (*p_ == '"') {
        ++p_;
        return true;
      }
      if (*p_ != '\\') return fail("control character in a string");
      if (++p_ >= end_) return fail("unterminated string");
      if (!escape(s)) return false;
    }
  }
  bool array(JsonValue& v, int depth) {
    ++p_;
    v.kind = JsonValue::Kind::Array;
    if (expect(']')) return true;
    do {
      v.array.emplace_back();
      // After a comma a value must follow, so "[1,]" fails here, on the bracket.
      if (!value(v.array.back(), depth + 1)) return false;
    } while (expect(','));
    return expect(']') || fail("',' or ']' expected");
  }
  bool object(JsonValue& v, int depth) {
    ++p_;
    v.kind = JsonValue::Kind::Object;
    if (expect('}')) return true;
    do {
      skip();
      v.object.emplace_back();
      // The reference stays valid during the recursion, because nested values grow the member's
      // own containers and not v.object.
      auto& member = v.object.back();
      if (p_ >= end_ || *p_ != '"' || !string(member.first)) return fail("key expected");
      if (!expect(':')) return fail("':' expected");
      if (!value(member.second, depth + 1)) return false;
    } while (expect(','));
    return expect('}') || fail("',' or '}' expected");
  }

  // Stays between begin_ and end_; the text need not end in a zero byte, so reads are preceded by
  // a bounds check.
  const char* p_;
  const char* begin_;
  const char* end_;
  std::string error_;
};

}  // namespace

// `text` must not view a string inside `out`, which is cleared before parsing starts. `error` is
// written only on failure.
bool parse_json(std::string_view text, JsonValue& out, std::string& error) {
  Reader r(text);
  out = JsonValue{};
  // fail() returns false, so negating it records the message and makes the condition true in one
  // step.
  if (!r.value(out, 1) || (!r.at_end() && !r.fail("text after the value"))) {
    error = r.error();
    // Drops whatever was built before the failure, so the caller sees Null and not half a tree.
    out = JsonValue{};
    return false;
  }
  return true;
}

}  // namespace sd::json

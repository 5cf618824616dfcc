/*
 * Parses JSON text into a JsonValue tree by recursive descent. parse_json runs a Reader over the
 * whole text; value looks at the next character and hands over to the method for that kind, and
 * array and object call value again for their members. All of them advance one shared cursor and
 * return false on failure, which unwinds the recursion with the cursor left where parsing stopped.
 */
#include "sim/json_reader.h"

#include <cstdlib>
#include <cstring>

namespace sd::sim {

namespace {

class Reader {
 public:
  // Keeps pointers into the text, not a copy, so the string must outlive the Reader and stay
  // unchanged.
  explicit Reader(const std::string& t) : p_(t.c_str()), begin_(t.c_str()), end_(t.c_str() + t.size()) {}

  bool value(JsonValue& v, int depth) {
    skip();
    // Bounds the recursion, and so the stack: the outermost value has depth 0, and depth 33 is
    // refused.
    if (depth > 32) return fail("nested too deeply");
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
  std::string error() const { return error_ + " at offset " + std::to_string(p_ - begin_); }
  // Keeps the first message, so the innermost cause survives when callers add their own on the way
  // out. It returns false so that it can end a return statement.
  bool fail(const char* what) {
    if (error_.empty()) error_ = what;
    return false;
  }

 private:
  void skip() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n')) ++p_;
  }
  // Skips white space and consumes c only if it is next; a mismatch sets no error, which lets
  // callers probe for a comma or a closing bracket.
  bool expect(char c) {
    skip();
    if (p_ < end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }
  // Matches just the letters of w; in "truex" the x is left for the caller, which then rejects it.
  bool word(const char* w, JsonValue& v, JsonValue::Kind kind, bool b) {
    const std::size_t n = std::strlen(w);
    if (static_cast<std::size_t>(end_ - p_) < n || std::strncmp(p_, w, n) != 0) return fail("unknown word");
    p_ += n;
    v.kind = kind;
    v.boolean = b;
    return true;
  }
  bool number(JsonValue& v) {
    const char* start = p_;
    while (p_ < end_ && std::strchr("+-0123456789.eE", *p_) != nullptr) ++p_;
    if (p_ == start) return fail("unexpected character");
    const std::string text(start, p_);
    char* stop = nullptr;
    v.number = std::strtod(text.c_str(), &stop);
    // strtod must use up the whole run: in "1.2.3" it stops at the second point, so the text is
    // refused.
    if (stop != text.c_str() + text.size()) return fail("bad number");
    v.kind = JsonValue::Kind::Number;
    return true;
  }
  bool string(std::string& s) {
    ++p_;  // opening quote
    while (p_ < end_ && *p_ != '"') {
      if (*p_ == '\\') {
        if (++p_ >= end_) break;
        switch (*p_) {
          case 'n': s += '\n'; break;
          case 't': s += '\t'; break;
          case 'r': s += '\r'; break;
          case 'b': s += '\b'; break;
          case 'f': s += '\f'; break;
          case 'u': {
            // The cursor is on the u, so it and four digits make 5 characters. Adding 4 later
            // stops on the last digit, and the shared increment passes it.
            if (end_ - p_ < 5) return fail("bad escape");
            const unsigned code = static_cast<unsigned>(std::strtoul(std::string(p_ + 1, p_ + 5).c_str(), nullptr, 16));
            s += code < 0x80 ? static_cast<char>(code) : '?';  // names are ASCII
            p_ += 4;
            break;
          }
          // Covers the quote, backslash and slash, which stand for themselves; other unknown
          // escapes also keep their character.
          default: s += *p_; break;
        }
        ++p_;
      } else {
        s += *p_++;
      }
    }
    if (p_ >= end_) return fail("unterminated string");
    ++p_;
    return true;
  }
  bool array(JsonValue& v, int depth) {
    ++p_;
    v.kind = JsonValue::Kind::Array;
    if (expect(']')) return true;
    do {
      v.array.emplace_back();
      // After a comma a value is required, so "[1,]" fails here on the bracket.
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
      std::string key;
      if (p_ >= end_ || *p_ != '"' || !string(key)) return fail("key expected");
      if (!expect(':')) return fail("':' expected");
      if (!value(v.object[key], depth + 1)) return false;
    } while (expect(','));
    return expect('}') || fail("',' or '}' expected");
  }

  const char* p_;
  const char* begin_;
  const char* end_;
  std::string error_;
};

}  // namespace

bool parse_json(const std::string& text, JsonValue& out, std::string& error) {
  Reader r(text);
  out = JsonValue{};
  // fail returns false, so trailing text makes the condition true and records its message. On
  // failure, out may hold the part read so far.
  if (!r.value(out, 0) || (!r.at_end() && !r.fail("text after the value"))) {
    error = r.error();
    return false;
  }
  return true;
}

}  // namespace sd::sim

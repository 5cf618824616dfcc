// Texts composed into fixed buffers, and the filling of language texts with
// their arguments. Language texts come from a library outside this one, so
// they are never handed to printf: only %d, %s and %% are replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace Ostrel::Tennis {

// A zero-terminated text in a buffer of `capacity` bytes (at least 1): it
// never grows past capacity - 1 characters; what does not fit is dropped.
class BoundedText {
 public:
  BoundedText(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) { buffer_[0] = '\0'; }

  void clear();
  void append(std::string_view s);
  void append_number(std::int64_t value);
  bool empty() const { return length_ == 0; }
  bool full() const { return length_ + 1 >= capacity_; }
  std::string_view view() const { return {buffer_, length_}; }

 private:
  char* buffer_;
  std::size_t capacity_;
  std::size_t length_ = 0;
};

// One argument of a language text: a number or a text.
struct TextArg {
  TextArg(std::int64_t n) : is_number(true), number(n) {}  // NOLINT: implicit on purpose
  TextArg(int n) : is_number(true), number(n) {}           // NOLINT
  TextArg(std::string_view s) : is_number(false), text(s) {}  // NOLINT

  bool is_number;
  std::int64_t number = 0;
  std::string_view text;
};

// Appends `pattern` to `out`. Each %d or %s takes the next argument in order
// and writes it in its own form (a number in decimal, a text as it stands);
// with no argument left it writes nothing. %% writes one %. Anything else,
// other conversions included ("%n", "%5d"), is copied as it stands.
void substitute(BoundedText& out, std::string_view pattern, std::initializer_list<TextArg> args);

}  // namespace Ostrel::Tennis

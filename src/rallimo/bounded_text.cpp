/*
 * Composes text in a caller's fixed buffer. Numbers, plain runs and arguments all pass through one
 * clipping copy, which rewrites the terminator each time, so the buffer stays a valid string even
 * when text is cut.
 */
#include "rallimo/bounded_text.h"

#include <charconv>
#include <cstring>

namespace Ostrel::Tennis {

void BoundedText::clear() {
  length_ = 0;
  buffer_[0] = '\0';
}

void BoundedText::append(std::string_view s) {
  // Cannot wrap, since length_ stays at most capacity_ - 1. With capacity 8 and length 5, room is
  // 2 and "abc" adds "ab".
  const std::size_t room = capacity_ - 1 - length_;
  const std::size_t n = s.size() < room ? s.size() : room;
  if (n > 0) std::memcpy(buffer_ + length_, s.data(), n);
  length_ += n;
  buffer_[length_] = '\0';
}

void BoundedText::append_number(std::int64_t value) {
  // The longest value, the minimum, takes 20 characters, so to_chars cannot run out of room.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  append({digits, static_cast<std::size_t>(result.ptr - digits)});
}

void substitute(BoundedText& out, std::string_view pattern, std::initializer_list<TextArg> args) {
  const TextArg* next = args.begin();
  std::size_t plain = 0;  // start of the run of characters not yet copied
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 >= pattern.size()) continue;
    const char conversion = pattern[i + 1];
    if (conversion != 'd' && conversion != 's' && conversion != '%') continue;
    out.append(pattern.substr(plain, i - plain));
    if (conversion == '%') {
      out.append("%");
    } else if (next != args.end()) {
      if (next->is_number) {
        out.append_number(next->number);
      } else {
        out.append(next->text);
      }
      ++next;
    }
    // Steps over the conversion character, so "%%d" yields "%d" and takes no argument.
    ++i;
    plain = i + 1;
  }
  if (plain < pattern.size()) out.append(pattern.substr(plain));
}

}  // namespace Ostrel::Tennis

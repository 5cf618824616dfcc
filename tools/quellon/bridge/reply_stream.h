// Splits what a simulator sends back into its JSON objects. The replies come
// as a byte stream: objects back to back, with or without white space or
// newlines between them, cut anywhere by the network. Anything that is not
// an object is skipped and reported; an object is bounded in size and depth,
// so a broken or hostile peer costs a bounded amount of memory and never
// more than one report per bad object.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "json_reader.h"

namespace quellon_tool::bridge {

struct Reply {
  bool valid = false;      // `value` holds a parsed object
  tools::JsonValue value;  // when valid
  std::string problem;     // when not: what was wrong with these bytes
};

class ReplyStream {
 public:
  static constexpr std::size_t kMaxObjectBytes = 64 * 1024;

  // Takes the next bytes of the stream and reports each reply completed by them.
  void feed(std::string_view bytes, const std::function<void(const Reply&)>& on_reply);
  // Forgets a partial object (the connection was closed).
  void reset();

 private:
  void finish_object(const std::function<void(const Reply&)>& on_reply);
  void report_noise(const std::function<void(const Reply&)>& on_reply);

  std::string object_;   // the object being received, from its '{'
  bool inside_ = false;
  int depth_ = 0;        // of braces and brackets within the object
  int deepest_ = 0;
  bool in_string_ = false;
  bool escaped_ = false;
  std::size_t noise_ = 0;  // bytes outside any object since the last report
};

}  // namespace quellon_tool::bridge

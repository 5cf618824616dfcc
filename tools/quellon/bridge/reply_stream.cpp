/*
 * Cuts a byte stream into JSON objects by tracking brace depth and string state, and parses an
 * object once its last bracket has arrived. The state lives in members, so an object, a string or
 * even an escape may be split between two feed() calls. reset() must be called when the connection
 * changes, or the rest of an old object would be joined to new data.
 */
#include "reply_stream.h"

namespace quellon_tool::bridge {

namespace {

bool white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void ReplyStream::reset() {
  object_.clear();
  inside_ = false;
  depth_ = deepest_ = 0;
  in_string_ = escaped_ = false;
  noise_ = 0;
}

void ReplyStream::report_noise(const std::function<void(const Reply&)>& on_reply) {
  if (noise_ == 0) return;
  Reply r;
  r.problem = std::to_string(noise_) + (noise_ == 1 ? " byte" : " bytes") + " outside a JSON object skipped";
  // Cleared before the callback, so the same bytes are not counted again.
  noise_ = 0;
  on_reply(r);
}

void ReplyStream::finish_object(const std::function<void(const Reply&)>& on_reply) {
  Reply r;
  std::string error;
  // Depth was tracked during the scan, so an object nested too deeply is refused without being
  // handed to the parser.
  if (deepest_ > tools::kJsonMaxDepth) {
    r.problem = "a reply nested more than " + std::to_string(tools::kJsonMaxDepth) + " levels deep";
  } else if (tools::parse_json(object_, r.value, error)) {
    r.valid = true;
  } else {
    r.problem = "a reply that is not valid JSON (" + error + ")";
  }
  object_.clear();
  inside_ = false;
  depth_ = deepest_ = 0;
  in_string_ = escaped_ = false;
  on_reply(r);
}

void ReplyStream::feed(std::string_view bytes, const std::function<void(const Reply&)>& on_reply) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    if (!inside_) {
      // Between objects: skip to the next '{', counting what is not white space.
      while (i < n && bytes[i] != '{') {
        if (!white(bytes[i])) ++noise_;
        ++i;
      }
      if (i == n) break;
      report_noise(on_reply);
      inside_ = true;
    }
    // Inside an object: scan to its closing brace, then copy the run at once.
    const std::size_t run = i;
    bool closed = false;
    for (; i < n; ++i) {
      const char c = bytes[i];
      // Brackets inside strings do not count: {"a":"}"} ends at its second closing brace. An
      // escaped quote does not end the string.
      if (in_string_) {
        if (escaped_) {
          escaped_ = false;
        } else if (c == '\\') {
          escaped_ = true;
        } else if (c == '"') {
          in_string_ = false;
        }
      } else if (c == '"') {
        in_string_ = true;
      } else if (c == '{' || c == '[') {
        if (++depth_ > deepest_) deepest_ = depth_;
      } else if (c == '}' || c == ']') {
        // Both kinds of closing bracket lower the same depth; whether they pair up correctly is
        // left to parse_json.
        if (--depth_ == 0) {
          ++i;
          closed = true;
          break;
        }
      }
    }
    const std::size_t length = i - run;
    // Tested before the append, so `object_` never holds more than the limit.
    if (object_.size() + length > kMaxObjectBytes) {
      // Too long to be a reply: drop it and look for the next object after it.
      object_.clear();
      inside_ = false;
      depth_ = deepest_ = 0;
      in_string_ = escaped_ = false;
      Reply r;
      r.problem = "a reply longer than " + std::to_string(kMaxObjectBytes / 1024) + " KiB skipped";
      on_reply(r);
      continue;
    }
    object_.append(bytes.data() + run, length);
    // Without a closing bracket the run stays in `object_` and the next call continues it.
    if (closed) finish_object(on_reply);
  }
  report_noise(on_reply);
}

}  // namespace quellon_tool::bridge

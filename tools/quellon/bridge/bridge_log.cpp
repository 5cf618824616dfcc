/*
 * Writes the bridge's events either as JSON records, one per line, or as plain sentences for a
 * person. The mode picks which methods speak: sent() and received() write only in JSON, shot() and
 * reply_line() only in plain form, so one event is not told twice. All output passes through
 * line(), whose lock keeps lines from different threads whole.
 */
#include "bridge_log.h"

#include "json_writer.h"

namespace quellon_tool::bridge {

namespace {

// Writes a parsed reply out again, calling itself for nested values. Numbers get the writer's
// seven digits, so 123456789 is logged as 1.234568e+08.
void write_value(tools::JsonWriter& j, const tools::JsonValue& v) {
  using Kind = tools::JsonValue::Kind;
  switch (v.kind) {
    case Kind::Null: j.null(); break;
    case Kind::Bool: j.value(v.boolean); break;
    case Kind::Number: j.value(v.number); break;
    case Kind::String: j.value(std::string_view(v.string)); break;
    case Kind::Array:
      j.begin_array();
      for (const auto& e : v.array) write_value(j, e);
      j.end_array();
      break;
    case Kind::Object:
      j.begin_object();
      for (const auto& [key, e] : v.object) {
        j.key(key);
        write_value(j, e);
      }
      j.end_object();
      break;
  }
}

// Zero counts as positive, so a straight shot reads "0.0 deg right".
const char* side(double v, const char* positive, const char* negative) { return v < 0 ? negative : positive; }

}  // namespace

void BridgeLog::line(std::FILE* to, const std::string& text) {
  std::lock_guard<std::mutex> lock(mu_);
  std::fputs(text.c_str(), to);
  std::fputc('\n', to);
  // Flushed per line, so a reader on a pipe sees each event as it happens.
  std::fflush(to);
}

std::string BridgeLog::head(const char* type) const {
  tools::JsonWriter j;
  j.begin_record(1).field("type", type).field("protocol", protocol_);
  std::string text = j.text();  // still open: the caller adds the rest
  return text;
}

void BridgeLog::sent(const std::string& text) {
  // The text is inserted unquoted, so it must already be a complete JSON value; the last brace
  // closes the object head() left open.
  if (json_) line(out_, head("sent") + ",\"object\":" + text + "}");
}

void BridgeLog::shot(int number, const LaunchData& s) {
  if (json_) return;
  const double axis = spin_axis_deg(s.back_spin_rpm, s.side_spin_rpm);
  char buf[512];
  int n = std::snprintf(buf, sizeof buf,
                        "shot %d sent: ball %.1f mph (%.1f m/s), launch %.1f deg up, %.1f deg %s, "
                        "spin %.0f rpm, axis %.1f deg %s, carry %.1f yd",
                        number, mph(s.ball_speed_mps), s.ball_speed_mps, s.vertical_launch_deg,
                        s.horizontal_launch_deg < 0 ? -s.horizontal_launch_deg : s.horizontal_launch_deg,
                        side(s.horizontal_launch_deg, "right", "left"),
                        total_spin_rpm(s.back_spin_rpm, s.side_spin_rpm), axis < 0 ? -axis : axis,
                        side(axis, "right", "left"), yards(s.carry_m));
  // snprintf returns the length it wanted, which can exceed the buffer. The club part is added
  // only if the first part fitted; otherwise the offset would point past the end.
  if (s.has_club && n > 0 && static_cast<std::size_t>(n) < sizeof buf)
    std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), ", club %.1f mph", mph(s.club_speed_mps));
  line(out_, buf);
}

void BridgeLog::received(const tools::JsonValue& reply) {
  if (!json_) return;
  tools::JsonWriter j;
  write_value(j, reply);
  line(out_, head("received") + ",\"object\":" + j.text() + "}");
}

void BridgeLog::reply_line(const std::string& text) {
  if (!json_) line(out_, text);
}

void BridgeLog::status(const std::string& event) {
  if (json_) {
    tools::JsonWriter j;
    j.begin_object().field("event", event).end_object();
    // {"event":...} without its braces joins the head.
    const std::string& body = j.text();
    // {"event":"x"} loses its first brace and becomes "event":"x"}, whose last brace closes the
    // head's object.
    line(out_, head("status") + "," + body.substr(1));
  } else {
    line(err_, "quellon bridge: " + event);
  }
}

// Goes to the error stream as plain text in both modes.
void BridgeLog::problem(const std::string& text) { line(err_, "quellon bridge: " + text); }

}  // namespace quellon_tool::bridge

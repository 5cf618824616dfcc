/*
 * Turns lines of JSON into completed Shots. A file is read whole and cut into lines; those that
 * are neither blank nor comments go through parse_line, which picks the form, copies values into a
 * fresh Shot through tables of member pointers, checks the launch values and then has
 * complete_shot compute what is still zero. Failures come back as false with a reason, to which
 * parse_shot_text adds the label and line number. A status record counts as a success without a
 * shot: parse_shot_text passes over it, while parse_shot_line refuses it.
 */
#include "sim/shot_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "sim/json_reader.h"

namespace sd::sim {

namespace {

struct NumberField {
  const char* key;
  double Shot::*member;
};

// Flat-form keys that take a plain number. A key missing here is refused as unknown unless
// parse_line handles it by name, so a new numeric field of Shot needs an entry before users can
// set it.
constexpr NumberField kNumberFields[] = {
    {"ball_speed", &Shot::ball_speed},
    {"launch_azim", &Shot::launch_azim},
    {"launch_elev", &Shot::launch_elev},
    {"backspin", &Shot::backspin},
    {"sidespin", &Shot::sidespin},
    {"riflespin", &Shot::riflespin},
    {"club_speed", &Shot::club_speed},
    {"club_speed_post", &Shot::club_speed_post},
    {"club_path", &Shot::club_path},
    {"attack_angle", &Shot::attack_angle},
    {"face_angle", &Shot::face_angle},
    {"effective_loft", &Shot::effective_loft},
    {"swing_plane_tilt", &Shot::swing_plane_tilt},
    {"swing_plane_rotation", &Shot::swing_plane_rotation},
    {"drag_coef", &Shot::drag_coef},
    {"flight_time", &Shot::flight_time},
    {"carry", &Shot::carry},
    {"max_height", &Shot::max_height},
    {"lateral", &Shot::lateral},
    {"roll", &Shot::roll},
    {"total_distance", &Shot::total_distance},
};

// Coefficients run from the constant term upwards, and a short array leaves the higher ones as
// they were: [0, 60] read into a fresh shot gives {0, 60, 0, 0, 0}. If a later element is not a
// number, the earlier ones have already been written.
bool read_poly(const JsonValue& v, std::array<double, 5>& out, std::string& error, const std::string& key) {
  if (v.kind != JsonValue::Kind::Array || v.array.size() > out.size()) {
    error = key + " must be an array of at most 5 numbers";
    return false;
  }
  for (std::size_t i = 0; i < v.array.size(); ++i) {
    if (v.array[i].kind != JsonValue::Kind::Number) {
      error = key + " must hold numbers";
      return false;
    }
    out[i] = v.array[i].number;
  }
  return true;
}

// Where a recorded shot (the JSON Lines of `quellon watch --json`) keeps the
// launch values: object, key, and the shot's field.
struct RecordedField {
  const char* part;
  const char* key;
  double Shot::*member;
};

constexpr RecordedField kRecordedFields[] = {
    {"ball", "speed_mps", &Shot::ball_speed},
    {"ball", "azimuth_deg", &Shot::launch_azim},
    {"ball", "elevation_deg", &Shot::launch_elev},
    {"spin", "backspin_rpm", &Shot::backspin},
    {"spin", "sidespin_rpm", &Shot::sidespin},
    {"spin", "riflespin_rpm", &Shot::riflespin},
    {"club", "speed_mps", &Shot::club_speed},
    {"club", "speed_after_mps", &Shot::club_speed_post},
    {"club", "strike_direction_deg", &Shot::club_path},
    {"club", "attack_angle_deg", &Shot::attack_angle},
    {"club", "face_angle_deg", &Shot::face_angle},
    {"club", "effective_loft_deg", &Shot::effective_loft},
    {"club", "swing_plane_tilt_deg", &Shot::swing_plane_tilt},
    {"club", "swing_plane_rotation_deg", &Shot::swing_plane_rotation},
    {"flight", "carry_m", &Shot::carry},
    {"flight", "flight_time_s", &Shot::flight_time},
    {"flight", "max_height_m", &Shot::max_height},
    {"flight", "total_distance_m", &Shot::total_distance},
    {"flight", "roll_distance_m", &Shot::roll},
    {"landing", "lateral_offset_m", &Shot::lateral},
};

const JsonValue* member(const JsonValue& object, const std::string& key) { return object.find(key); }

// A recorded shot: the parts it has are taken, everything else (sequence,
// time, landing vectors) is left to the flight model.
bool read_recorded_shot(const JsonValue& v, Shot& shot, std::string& error) {
  for (const RecordedField& f : kRecordedFields) {
    const JsonValue* part = member(v, f.part);
    // A missing part, a missing key and an explicit null all end the same way: the field keeps its
    // zero and the flight model or the launch checks deal with it.
    const JsonValue* value = part != nullptr ? member(*part, f.key) : nullptr;
    if (value == nullptr || value->kind == JsonValue::Kind::Null) continue;
    if (value->kind != JsonValue::Kind::Number) return error = std::string(f.part) + "." + f.key + " must be a number", false;
    shot.*(f.member) = value->number;
  }
  // Runs after the table so that the third landing coordinate, Z, replaces lateral_offset_m when
  // both are present. A position of another shape is ignored, not refused.
  if (const JsonValue* landing = member(v, "landing"); landing != nullptr) {
    const JsonValue* position = member(*landing, "position_m");
    if (position != nullptr && position->kind == JsonValue::Kind::Array && position->array.size() == 3 &&
        position->array[2].kind == JsonValue::Kind::Number)
      shot.lateral = position->array[2].number;
  }
  if (const JsonValue* poly = member(v, "polynomial"); poly != nullptr) {
    for (const char* axis : {"x", "y", "z"}) {
      const JsonValue* c = member(*poly, axis);
      auto& out = axis[0] == 'x' ? shot.poly_x : axis[0] == 'y' ? shot.poly_y : shot.poly_z;
      if (c != nullptr && !read_poly(*c, out, error, std::string("polynomial.") + axis)) return false;
    }
  }
  // The cast drops the decimals that to_string would print for a double, so sequence 12 gives
  // "recorded shot 12" and not "recorded shot 12.000000".
  if (const JsonValue* sequence = member(v, "sequence"); sequence != nullptr && sequence->kind == JsonValue::Kind::Number)
    shot.name = "recorded shot " + std::to_string(static_cast<long long>(sequence->number));
  return true;
}

enum class LineKind { Shot, Skipped };

// `kind` has meaning only when the result is true; a Skipped line leaves `shot` without launch
// values or flight.
bool parse_line(const std::string& line, Shot& shot, LineKind& kind, std::string& error) {
  kind = LineKind::Shot;
  JsonValue v;
  if (!parse_json(line, v, error)) return false;
  if (v.kind != JsonValue::Kind::Object) {
    error = "a shot is a JSON object";
    return false;
  }
  // Starting from zeros matters because complete_shot takes zero to mean "not given"; values left
  // in a reused Shot would pass for the user's own.
  shot = Shot{};
  shot.name = "shot";
  // The mere presence of "type" selects the recorded form, so a flat line must not carry that key.
  if (const JsonValue* type = member(v, "type"); type != nullptr) {
    if (type->kind != JsonValue::Kind::String) return error = "type must be a text", false;
    if (type->string != "shot") {  // a status record of a recording: connected, armed, ...
      kind = LineKind::Skipped;
      return true;
    }
    if (!read_recorded_shot(v, shot, error)) return false;
  } else {
    for (const auto& [key, value] : v.object) {
    if (key == "name") {
      if (value.kind != JsonValue::Kind::String) return error = "name must be a text", false;
      shot.name = value.string;
      continue;
    }
    if (key == "poly_x" || key == "poly_y" || key == "poly_z") {
      auto& poly = key == "poly_x" ? shot.poly_x : key == "poly_y" ? shot.poly_y : shot.poly_z;
      if (!read_poly(value, poly, error, key)) return false;
      continue;
    }
    if (key == "club_type") {
      if (value.kind != JsonValue::Kind::Number) return error = "club_type must be a number", false;
      shot.club_type = static_cast<int>(value.number);
      continue;
    }
    const NumberField* field = nullptr;
    for (const NumberField& f : kNumberFields)
      if (key == f.key) field = &f;
    // Refusing unknown keys brings a misspelt one to light, where otherwise the field would
    // silently be computed or stay zero.
    if (field == nullptr) return error = "unknown key \"" + key + "\"", false;
    if (value.kind != JsonValue::Kind::Number) return error = key + " must be a number", false;
    shot.*(field->member) = value.number;
    }
  }
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  // An omitted ball_speed is still 0 and fails here, whereas an omitted launch_elev of 0 passes
  // the next check.
  if (!(shot.ball_speed > 0 && shot.ball_speed < 150)) {
    error = "ball_speed (m/s) between 0 and 150 is required";
    return false;
  }
  if (!(shot.launch_elev > -10 && shot.launch_elev < 80)) {
    error = "launch_elev must be between -10 and 80 degrees";
    return false;
  }
  // Comes last because the flight is computed from the launch values just checked. A flight number
  // given as 0 is treated as left out: "carry": 0 yields the computed carry.
  complete_shot(shot);
  return true;
}

}  // namespace

bool parse_shot_line(const std::string& line, Shot& shot, std::string& error) {
  LineKind kind = LineKind::Shot;
  if (!parse_line(line, shot, kind, error)) return false;
  if (kind == LineKind::Skipped) return error = "not a shot record", false;
  return true;
}

// Shots are appended to what the vector holds, and those read before a bad line stay in it when
// false is returned.
bool parse_shot_text(const std::string& text, const std::string& name, std::vector<Shot>& shots, std::string& error) {
  std::size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line needs no newline: end becomes the text's size, and start then lies past it,
    // which ends the loop.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    // With '\r' among the blanks, an empty line of a CRLF file is skipped as well. Skipped lines
    // have already been counted, so the number in a message matches what an editor shows.
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    Shot shot;
    LineKind kind = LineKind::Shot;
    std::string why;
    if (!parse_line(line, shot, kind, why)) {
      error = name + ":" + std::to_string(number) + ": " + why;
      return false;
    }
    if (kind == LineKind::Shot) shots.push_back(std::move(shot));
  }
  if (shots.empty()) {
    error = name + ": no shots";
    return false;
  }
  return true;
}

bool load_shot_file(const std::string& path, std::vector<Shot>& shots, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  // On some platforms opening a directory for reading succeeds, hence the separate test. The
  // error_code overload reports trouble without throwing.
  if (!in || std::filesystem::is_directory(path, ec)) {
    error = path + ": cannot open";
    return false;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return parse_shot_text(text, path, shots, error);
}

}  // namespace sd::sim

#include "sim/shot_file.h"

#include <fstream>

#include "sim/json_reader.h"

namespace sd::sim {

namespace {

struct NumberField {
  const char* key;
  double Shot::*member;
};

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

}  // namespace

bool parse_shot_line(const std::string& line, Shot& shot, std::string& error) {
  JsonValue v;
  if (!parse_json(line, v, error)) return false;
  if (v.kind != JsonValue::Kind::Object) {
    error = "a shot is a JSON object";
    return false;
  }
  shot = Shot{};
  shot.name = "shot";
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
    if (field == nullptr) return error = "unknown key \"" + key + "\"", false;
    if (value.kind != JsonValue::Kind::Number) return error = key + " must be a number", false;
    shot.*(field->member) = value.number;
  }
  if (!(shot.ball_speed > 0 && shot.ball_speed < 150)) {
    error = "ball_speed (m/s) between 0 and 150 is required";
    return false;
  }
  if (!(shot.launch_elev > -10 && shot.launch_elev < 80)) {
    error = "launch_elev must be between -10 and 80 degrees";
    return false;
  }
  complete_shot(shot);
  return true;
}

bool load_shot_file(const std::string& path, std::vector<Shot>& shots, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot open";
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    Shot shot;
    std::string why;
    if (!parse_shot_line(line, shot, why)) {
      error = path + ":" + std::to_string(number) + ": " + why;
      return false;
    }
    shots.push_back(std::move(shot));
  }
  if (shots.empty()) {
    error = path + ": no shots";
    return false;
  }
  return true;
}

}  // namespace sd::sim

// What the bridge tells its user. With --json: one JSON object per line on
// stdout for everything sent and received and each change of the links
// (schema_version, type "sent", "received" or "status", a UTC time). Without:
// a readable line per shot and per reply worth reading on stdout, link
// changes on stderr. Problems go to stderr in both forms. Any thread.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "json_reader.h"
#include "launch_data.h"

namespace quellon_tool::bridge {

class BridgeLog {
 public:
  BridgeLog(std::FILE* out, std::FILE* err, bool json, std::string protocol)
      : out_(out), err_(err), json_(json), protocol_(std::move(protocol)) {}

  bool json() const { return json_; }
  // An object sent to the simulator (`text` is that object).
  void sent(const std::string& text);
  // The readable line of a shot just sent (text form only).
  void shot(int number, const LaunchData& shot);
  void received(const tools::JsonValue& reply);
  // A readable line about a reply (text form only).
  void reply_line(const std::string& line);
  void status(const std::string& event);
  void problem(const std::string& text);

 private:
  void line(std::FILE* to, const std::string& text);
  std::string head(const char* type) const;

  std::mutex mu_;
  std::FILE* const out_;
  std::FILE* const err_;
  const bool json_;
  const std::string protocol_;
};

}  // namespace quellon_tool::bridge

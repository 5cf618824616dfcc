// The tools read JSON (a golf simulator's replies) with the project's bounded
// reader, under the tools' names.
#pragma once

#include "json/json_reader.h"

namespace tools {

using sd::json::JsonValue;
using sd::json::kJsonMaxDepth;
using sd::json::parse_json;

}  // namespace tools

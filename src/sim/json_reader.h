// Shot files are read with the project's bounded JSON reader (strict JSON,
// nesting limited, numbers with "." whatever the locale).
#pragma once

#include "json/json_reader.h"

namespace sd::sim {

using sd::json::JsonValue;
using sd::json::parse_json;

}  // namespace sd::sim

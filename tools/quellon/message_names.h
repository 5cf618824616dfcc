// Message type names of the radar protocol (MSG_ARM, MSG_ACKED, ...).
#pragma once

namespace quellon_tool {

// The name of `type` (IS_DATA ignored), "" when unknown.
const char* message_name(int type);
// The type named `name`, -1 when unknown.
int message_type(const char* name);

}  // namespace quellon_tool

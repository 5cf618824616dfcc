// The commands of the legacy library, on the control object. Each returns
// true on success and reports failure through `err` (written only on failure).
#pragma once

#include <cstdint>

#include "kelbry/control.h"

namespace sd::kelbry {

bool arm(Control& c, const RetErr& err);
bool disarm(Control& c, const RetErr& err);
bool reprocess(Control& c, const RetErr& err);
bool set_hitting_location(Control& c, const T3DPoint& location, const RetErr& err);
bool get_hitting_location(Control& c, T3DPoint& location, const RetErr& err);
bool set_detection_mode(Control& c, std::int32_t mode, const RetErr& err);
bool get_detection_mode(Control& c, std::int32_t& mode, const RetErr& err);
// `text` receives the result text whenever the busy check passed.
bool examine_environment(Control& c, const char*& text, const RetErr& err);
bool test_self(Control& c, const char*& text, const RetErr& err);
// DllVersion is written first, whatever happens next.
bool get_kelbry_info(Control& c, TKelbryInfo& info, const RetErr& err);
bool set_tilt(Control& c, float tilt, const RetErr& err);
bool get_tilt(Control& c, float& tilt, const RetErr& err);
bool set_model_coef(Control& c, const TModelCoef& coef, const RetErr& err);
bool get_model_coef(Control& c, TModelCoef& coef, const RetErr& err);
bool get_radar_state(Control& c, TRadarState& state, const RetErr& err);
bool get_params(Control& c, TRadarParams& params, const RetErr& err);
bool set_params(Control& c, const TRadarParams& params, const RetErr& err);
bool reset_radar(Control& c, const RetErr& err);

// Block-by-block transfers (transfers.cpp).
bool download_samples(Control& c, TSampleInfo& info, const RetErr& err);
bool download_prc(Control& c, TPrcInfo& info, const RetErr& err);
bool download_club(Control& c, TClubPrcInfo& info, const RetErr& err);

}  // namespace sd::kelbry

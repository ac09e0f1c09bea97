/*
 * Turns window height and the scale setting into a font step, then scales design lengths by that
 * percentage in integer arithmetic.
 */
#include "ui/ui_scale.h"

#include <cmath>
#include <cstdlib>

int32_t ui_scale_percent(float ui_scale, int32_t screen_height) {
    const double height = screen_height > UI_SCALE_BASE_HEIGHT ? screen_height : UI_SCALE_BASE_HEIGHT;
    const double wanted = 100.0 * (std::isfinite(ui_scale) ? ui_scale : 1.0f) * height / UI_SCALE_BASE_HEIGHT;
    int32_t best = UI_SCALE_STEPS[0];
    for (int32_t step : UI_SCALE_STEPS) {
        // The strict comparison keeps the smaller step on a tie: 810 rows want 112.5 and get 100.
        if (std::fabs(step - wanted) < std::fabs(best - wanted)) best = step;
    }
    return best;
}

int32_t ui_scaled(int32_t length, int32_t pct) {
    const int64_t v = (int64_t(length) * pct + (length >= 0 ? 50 : -50)) / 100;
    if (length > 0 && v < 1) return 1;
    return int32_t(v);
}

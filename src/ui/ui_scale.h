// How large the interface is drawn: a percentage that grows with the window
// height (100 up to 720 rows, 150 at 1080, 300 at 2160) times the `ui_scale`
// setting, rounded to one of the steps the fonts are rasterised at, so text
// is always drawn pixel for pixel from a page made for its size.
#pragma once
#include <cstdint>
#include <span>

// The scales fonts exist at ("NAME_xPCT" beside the font "NAME" itself).
inline constexpr int32_t UI_SCALE_STEPS[] = {100, 125, 150, 175, 200, 250, 300, 400};
inline constexpr int32_t UI_SCALE_BASE_HEIGHT = 720;

// The step nearest to ui_scale x max(1, screen_height / 720); the window
// height 0 (not known yet) counts as 720.
int32_t ui_scale_percent(float ui_scale, int32_t screen_height);
// A length of the design at 100 % scaled to pct (rounded to nearest; a
// positive length stays at least 1).
int32_t ui_scaled(int32_t length, int32_t pct);

#pragma once

#include <string>

namespace tarvelo::browser {

// The shortest digits that read back as the same double, laid out in two ways. Both take finite
// numbers only.

// Plain positional form without exponent or point for whole numbers: 1, 0.35, 0.0000001.
// This is how numbers are written into scripts for browser pages.
std::string script_number(double value);

// JSON form with a fraction digit for whole numbers and exponents outside 1e-5 up to 1e16:
// 0.0, 1.0, 1234.5, 1e-7, 2.5e+16.
std::string record_number(double value);

}  // namespace tarvelo::browser

#pragma once
// Numbers as the trace lines and the conclusion texts print them: fixed point with a given number of
// decimals, right-aligned in a field that widens when the number needs more room. The decimal point
// is always '.', whatever the locale. Rounding to the last decimal is to the nearest, a value lying
// exactly half-way going to the even digit (0.125 with 2 decimals is "0.12", 0.375 is "0.38"); the
// value rounded is the stored binary one, so 2.675 (stored as 2.67499...) gives "2.67".
#include <cstdint>
#include <string>

namespace veltrum {

/// v with d decimals (d < 0 counts as 0), right-aligned in at least w characters. A value that
/// rounds to zero carries no sign ("0.00", never "-0.00"). Infinities print as "inf" and "-inf",
/// NaN as "nan".
std::string FormatFixed(double v, int w, int d);

/// v in fixed point with at most `precision` significant digits and `decimals` decimals, as the report texts
/// write "fixed p.d": rounded to whichever of the two limits leaves fewer digits, then written with exactly
/// `decimals` decimals (72.44 as fixed 3.2 is "72.40"). A value with more integer digits than `precision`
/// after rounding is written in exponent form, its mantissa of `precision` significant digits without
/// trailing zeros ("1.23E4", "1E3", "-4.5E7"). No padding; precision below 1 counts as 1.
std::string FormatFixedPrecision(double v, int precision, int decimals);

/// v right-aligned in at least n characters.
std::string FormatInt(std::int64_t v, int n);

}  // namespace veltrum

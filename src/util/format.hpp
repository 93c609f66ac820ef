#pragma once
// Number formats on libfmt. Note: libfmt's "{:.1}" of a double is the general format; the fixed
// notation with one decimal that the texts mean is "{:.1f}", which these helpers spell out.
#include <fmt/format.h>

#include <string>
#include <string_view>

namespace quarro {

inline std::string fixed1(double v) { return fmt::format("{:.1f}", v); }
inline std::string fixed2(double v) { return fmt::format("{:.2f}", v); }
inline std::string fixed(double v, int decimals) { return fmt::format("{:.{}f}", v, decimals); }

// Big blinds from chips at the practice table (big blind 20), rounded to 0.1 for display.
inline std::string bb_text(double chips) { return fixed1(chips / 20.0); }

}  // namespace quarro

namespace quarro {

// The shortest decimal text that reads back as the same number, never with an exponent and
// without a fraction for whole numbers: 20 -> "20", 1.2 -> "1.2", -0.5 -> "-0.5". Not finite: "0".
std::string shortest_decimal(double value);

// `value` rounded half away from zero to `decimals` places, in fixed notation with exactly that
// many decimals: (2.5, 0) -> "3", (-0.25, 1) -> "-0.3", (-0.4, 0) -> "0" (a zero has no sign).
// libfmt's "{:.0f}" rounds an exact tie to even ("2"), which is not how the texts round.
std::string rounded_fixed(double value, int decimals);

// Outside text (a server's code, message or name) made fit for one line of a log or a toast:
// control, line-breaking and reordering characters and bytes that are not UTF-8 become "?", and
// the text is cut at a character boundary after 200 bytes ("…" marks the cut).
std::string log_safe(std::string_view text);

}  // namespace quarro

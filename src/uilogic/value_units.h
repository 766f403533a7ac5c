#pragma once

#include <cstdint>
#include <string>

#include "settings/meas_set_data.h"

// How the operator reads a value: in the unit of the range in force with its prefix (mΩ, Ω, kΩ,
// MΩ), or in the scaled unit when scaling is on. The instrument's value text stays what is
// recorded; only the window's value box and the plot's axis speak in units.

// The unit without prefix: "Ω", nothing ("None") or the operator's own text.
[[nodiscard]] std::string BaseUnitOf(const MeasCondition& condition);

// A value text of the instrument ("1.23458E-03") in the unit of the condition's range
// ("1.23458 mΩ"), keeping its significant digits. A fixed range gives its own prefix; auto range
// and scaling the engineering prefix of the value. A text that is no number (a mark, an
// overflow) comes back unchanged.
[[nodiscard]] std::string ValueWithUnit(const std::string& text, const MeasCondition& condition, int32_t modelCode);

// A number in engineering form: mantissa 1 ≤ |m| < 1000 with `significant` digits and the SI
// prefix ("1.2345 m", "12.5 k", "0"); for the plot's ticks, whose unit stands in the axis label.
[[nodiscard]] std::string EngineeringText(double value, int significant);

// The same with a unit after the prefix: "1.1 mΩ", "250 kΩ".
[[nodiscard]] std::string QuantityText(double value, int significant, const std::string& unit);

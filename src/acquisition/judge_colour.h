#pragma once

#include <cstdint>

// The colours a judgement is shown in: what the reply processing picks and the display paints.

// Colour of the comparator-judgement box.
enum class CompColour : int32_t { White = 0, Red = 1, Green = 2 };
// Colour of the total-judgement box.
enum class TotalColour : int32_t { White = 0, Green = 1, Red = 2, Yellow = 3 };
// Colour of the step list's Judge cell, as the list's colour code.
enum class StepCellColour : int32_t { Red = 2, Green = 3, White = 5, Yellow = 7 };

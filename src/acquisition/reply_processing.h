#pragma once

#include <cstdint>
#include <string>

#include "acquisition/judge_colour.h"

// Turning measurement replies into what the operator sees and what is recorded. Values stay the
// instrument's texts; only the judgement words are mapped to display texts and colours.

inline constexpr const char* kNoValue = "-----------";
inline constexpr const char* kNoJudge = "---";
inline constexpr const char* kNoChannel = "------";
inline constexpr const char* kNoTotal = "----";
inline constexpr const char* kValueBoxCaption = "Measurement Value";

// A single result: "value" or "value,judgement".
struct SingleResult {
    std::string Value;
    std::string Judge;
    CompColour Colour = CompColour::White;
};
SingleResult ProcessSingleResult(const std::string& reply);

// One MUX channel: "value,comparator judgement,channel judgement".
struct ChannelResult {
    std::string Value;
    std::string Comp;
    std::string Judge;
    StepCellColour JudgeCellColour = StepCellColour::White;
};
ChannelResult ProcessChannelResult(const std::string& reply);

// The total judgement of a scan.
struct TotalJudgement {
    std::string Text;
    TotalColour Colour = TotalColour::White;
};
TotalJudgement ProcessTotalJudgement(const std::string& reply);

// "Measurement Value No.<number + 1>", or the plain caption for a negative number.
std::string ValueBoxTitle(int64_t number);

// RGB of a comparator or total colour, as 0xRRGGBB.
uint32_t CompColourRgb(CompColour colour);
uint32_t TotalColourRgb(TotalColour colour);

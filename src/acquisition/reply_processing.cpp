/*
 * Turns measurement replies into display texts and colours. Each function splits its reply at
 * commas, keeps the value text unchanged, and maps the judgement words to display words and colour
 * enums. Words it does not know fall back to a dash placeholder and white. The RGB functions then
 * map those enums to 0xRRGGBB values.
 */
#include "acquisition/reply_processing.h"

#include "base/numeric_locale.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kYellow = 0xFFFF00;

} // namespace

SingleResult ProcessSingleResult(const std::string& reply)
{
    SingleResult result;
    // With no comma, judge stays "--", which matches no word below, so a bare value gets kNoJudge
    // and white.
    std::string judge = "--";
    const size_t comma = reply.find(',');
    if (comma != std::string::npos) {
        result.Value = reply.substr(0, comma);
        judge = reply.substr(comma + 1);
    } else {
        result.Value = reply;
    }
    if (judge == "IN") {
        result.Judge = "IN";
        result.Colour = CompColour::Green;
    } else if (judge == "HI") {
        result.Judge = "Hi";
        result.Colour = CompColour::Red;
    } else if (judge == "LO") {
        result.Judge = "Lo";
        result.Colour = CompColour::Red;
    } else {
        result.Judge = kNoJudge;
        result.Colour = CompColour::White;
    }
    return result;
}

ChannelResult ProcessChannelResult(const std::string& reply)
{
    ChannelResult result;
    const size_t first = reply.find(',');
    result.Value = reply.substr(0, first);
    // Missing commas leave fields empty: "1.0" gives an empty Comp and Judge, so the cell stays
    // white.
    const std::string rest = first == std::string::npos ? std::string() : reply.substr(first + 1);
    const size_t second = rest.find(',');
    result.Comp = rest.substr(0, second);
    result.Judge = second == std::string::npos ? std::string() : rest.substr(second + 1);
    // Only an exact "OFF" is replaced by dashes; other unknown words are shown as they came.
    if (result.Comp == "OFF")
        result.Comp = "---";
    if (result.Judge == "OFF")
        result.Judge = "----";
    if (result.Judge == "PASS")
        result.JudgeCellColour = StepCellColour::Green;
    else if (result.Judge == "FAIL")
        result.JudgeCellColour = StepCellColour::Red;
    else if (result.Judge == "ERR")
        result.JudgeCellColour = StepCellColour::Yellow;
    else
        result.JudgeCellColour = StepCellColour::White;
    return result;
}

TotalJudgement ProcessTotalJudgement(const std::string& reply)
{
    if (reply == "PASS")
        return { reply, TotalColour::Green };
    if (reply == "FAIL")
        return { reply, TotalColour::Red };
    if (reply == "ERR")
        return { reply, TotalColour::Yellow };
    // Any other text, including an empty reply, shows kNoTotal in white.
    return { kNoTotal, TotalColour::White };
}

std::string ValueBoxTitle(int64_t number)
{
    if (number < 0)
        return kValueBoxCaption;
    // The shown number is one-based: 0 gives "Measurement Value No.1".
    return FormatC("%s No.%lld", kValueBoxCaption, static_cast<long long>(number + 1));
}

uint32_t CompColourRgb(CompColour colour)
{
    switch (colour) {
    case CompColour::Red:
        return kRed;
    case CompColour::Green:
        return kGreen;
    // White and any other enum value give white.
    default:
        return kWhite;
    }
}

uint32_t TotalColourRgb(TotalColour colour)
{
    switch (colour) {
    case TotalColour::Green:
        return kGreen;
    case TotalColour::Red:
        return kRed;
    case TotalColour::Yellow:
        return kYellow;
    default:
        return kWhite;
    }
}

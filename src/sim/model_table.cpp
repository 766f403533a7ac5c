/*
 * Turns a model name into the simulator's SimModel from the system's model table, and maps range
 * indices to the range texts and full scales the instrument answers.
 */
#include "sim/model_table.h"

#include <array>

#include "base/numeric_locale.h"
#include "settings/model_info.h"

namespace {

// Full scales of the extended numbering; the normal numbering starts one range higher.
constexpr std::array<const char*, 13> kExtendedRangeTexts { "1000.0E-6", "10.0E-3", "100.0E-3", "1000.0E-3", "10.0",
    "100.0", "1000.0", "10.0E+3", "100.0E+3", "1000.0E+3", "10.0E+6", "100.0E+6", "1000.0E+6" };
constexpr std::array<const char*, 4> kLowPowerTexts { "1000.0E-3", "10.0", "100.0", "1000.0" };

} // namespace

SimModel ModelByName(const std::string& name)
{
    // A name not in the table falls back to a default-constructed ModelInfo.
    static const ModelInfo unknown;
    const ModelInfo* found = ModelInfoOfName(name);
    const ModelInfo& row = found != nullptr ? *found : unknown;
    SimModel model;
    model.Name = name;
    model.Code = row.Code;
    model.Extended = row.Extended;
    model.Mux = row.Mux;
    model.LowPower = row.LowPower;
    model.AdvancedOvc = row.AdvancedOvc;
    model.RangeCount = RangeCountOf(row.Code);
    model.ZeroAdjustRanges = ZeroAdjustRangeCount(row.Code);
    // An A-TC model's channel variable list has 69 fields, and any other model's has 42.
    model.ChannelFields = row.Atc ? 69 : 42;
    return model;
}

std::string RangeText(const SimModel& model, int index)
{
    if (index < 0 || index >= model.RangeCount)
        return {};
    // The normal numbering skips the first text, so index 0 answers "10.0E-3" on a normal model
    // and "1000.0E-6" on an extended one.
    return kExtendedRangeTexts[static_cast<size_t>(index + (model.Extended ? 0 : 1))];
}

double RangeOhms(const SimModel& model, int index)
{
    const std::string text = RangeText(model, index);
    // Texts and ohms come from the same table, so the full scale RangeFor compares against is the
    // value of the text the instrument answers.
    return text.empty() ? 0.0 : StrToDoubleC(text);
}

std::string LowPowerRangeText(int index)
{
    if (index < 0 || index >= kLowPowerRangeCount)
        return {};
    return kLowPowerTexts[static_cast<size_t>(index)];
}

double LowPowerRangeOhms(int index)
{
    const std::string text = LowPowerRangeText(index);
    return text.empty() ? 0.0 : StrToDoubleC(text);
}

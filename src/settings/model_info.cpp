#include "settings/model_info.h"

#include <algorithm>

namespace {

ModelInfo Row(int32_t code, const char* name, const char* family, bool inChoiceList, bool extended, bool mux)
{
    ModelInfo row;
    row.Code = code;
    row.Name = name;
    row.Family = family;
    row.InChoiceList = inChoiceList;
    row.Extended = extended;
    row.Mux = mux;
    // The plain VX6207 models have neither the pure-resistance nor the over-range error setting;
    // before a model is chosen nothing is ruled out.
    row.PureResistance = code == kModelUnset || family != std::string("VX6207");
    return row;
}

ModelInfo Vx6208()
{
    ModelInfo row = Row(kModelVx6208, "VX6208", "VX6208", true, true, true);
    row.MuxInstrument = "VX6208";
    row.Atc = true;
    row.AdvancedOvc = true;
    row.LowPower = false;
    return row;
}

std::vector<ModelInfo>& Table()
{
    static std::vector<ModelInfo> table {
        Row(kModelUnset, "Unset", "VX6207", true, false, false),
        Row(kModelVx6207, "VX6207", "VX6207", true, false, false),
        Row(kModelVx6207_01, "VX6207-01", "VX6207", true, false, false),
        Row(kModelVx6207_02, "VX6207-02", "VX6207", true, false, true),
        Row(kModelVx6207_03, "VX6207-03", "VX6207", false, false, true),
        Row(kModelVx6207A_1, "VX6207A-1", "VX6207A", true, true, false),
        Row(kModelVx6207A_2, "VX6207A-2", "VX6207A", true, true, true),
        Vx6208(),
    };
    return table;
}

const ModelInfo* Find(int32_t code)
{
    const std::vector<ModelInfo>& table = Table();
    const auto found
        = std::find_if(table.begin(), table.end(), [code](const ModelInfo& row) { return row.Code == code; });
    return found != table.end() ? &*found : nullptr;
}

} // namespace

const ModelInfo& ModelInfoOf(int32_t code)
{
    static const ModelInfo unknown;
    const ModelInfo* row = Find(code);
    return row != nullptr ? *row : unknown;
}

const ModelInfo* ModelInfoOfName(const std::string& name)
{
    for (const ModelInfo& row : Table()) {
        if (row.Code != kModelUnset && name == row.Name)
            return &row;
    }
    return nullptr;
}

void RegisterModel(const ModelInfo& row)
{
    std::vector<ModelInfo>& table = Table();
    const auto found = std::find_if(table.begin(), table.end(), [&](const ModelInfo& r) { return r.Code == row.Code; });
    if (found != table.end())
        *found = row;
    else
        table.push_back(row);
}

std::vector<int32_t> ModelCodes()
{
    std::vector<int32_t> codes;
    for (const ModelInfo& row : Table())
        codes.push_back(row.Code);
    return codes;
}

std::vector<int32_t> ModelChoiceCodes()
{
    std::vector<int32_t> codes;
    for (const ModelInfo& row : Table()) {
        if (row.InChoiceList)
            codes.push_back(row.Code);
    }
    return codes;
}

bool IsInstrumentName(const std::string& text)
{
    const std::vector<ModelInfo>& table = Table();
    return std::any_of(table.begin(), table.end(),
        [&](const ModelInfo& row) { return text == row.Family || text == row.MuxInstrument; });
}

std::string ModelNameOfCode(int32_t code)
{
    return ModelInfoOf(code).Name;
}

int32_t ModelCodeOfName(const std::string& name)
{
    const ModelInfo* row = ModelInfoOfName(name);
    return row != nullptr ? row->Code : kModelUnset;
}

std::string ModelFamilyName(int32_t code)
{
    return ModelInfoOf(code).Family;
}
bool InModelChoiceList(int32_t code)
{
    return ModelInfoOf(code).InChoiceList;
}
bool ExtendedRangeModel(int32_t code)
{
    return ModelInfoOf(code).Extended;
}
bool IsMuxModel(int32_t code)
{
    return ModelInfoOf(code).Mux;
}
bool HasAtc(int32_t code)
{
    return ModelInfoOf(code).Atc;
}
bool HasAdvancedOvc(int32_t code)
{
    return ModelInfoOf(code).AdvancedOvc;
}
bool HasLowPower(int32_t code)
{
    return ModelInfoOf(code).LowPower;
}
bool HasPureResistance(int32_t code)
{
    return ModelInfoOf(code).PureResistance;
}

int RangeCountOf(int32_t code)
{
    return ExtendedRangeModel(code) ? 13 : 12;
}

int ZeroAdjustRangeCount(int32_t code)
{
    return ExtendedRangeModel(code) ? 11 : 10;
}

int HighestRangeIndex(int32_t code, bool highAccuracy100M)
{
    return (ExtendedRangeModel(code) ? 12 : 11) - (highAccuracy100M ? 1 : 0);
}

int LowestTwoWireRange(int32_t code)
{
    return ExtendedRangeModel(code) ? 5 : 4;
}

int DefaultRangeIndex(int32_t code)
{
    return ExtendedRangeModel(code) ? 11 : 10;
}

namespace {

// The family whose settings a code's may be taken over for; none for "Unset". A code outside the
// table belongs to the VX6207 family when it carries that family's bit 3, as the instrument's own
// codes do.
std::string TakeOverFamily(int32_t code)
{
    if (const ModelInfo* row = Find(code))
        return code == kModelUnset ? std::string() : row->Family;
    return (code & 8) != 0 ? "VX6207" : "";
}

} // namespace

bool SameModelFamily(int32_t first, int32_t second)
{
    const std::string family = TakeOverFamily(first);
    return !family.empty() && family == TakeOverFamily(second);
}

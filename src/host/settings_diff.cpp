/*
 * Turns the field differences between two settings sets into lines named and valued as the
 * settings pages show them. CompareSettings takes each raw difference from DifferentFields and
 * looks up its key and field in a table built once from the general, channel and both condition
 * item lists. It names the item through ItemName and renders each side through Show with that
 * side's own conditions. A difference that reads the same on both sides is dropped between models
 * and kept with its raw texts within one model, and repeats are removed; DifferenceText joins the
 * lines.
 */
#include "host/settings_diff.h"

#include <algorithm>

#include "acquisition/process_data.h"
#include "base/numeric_locale.h"
#include "host/value_text.h"
#include "settings/model_info.h"
#include "settings/setting_fields.h"

namespace {

constexpr const char* kOhmSuffix = " \xCE\xA9";
constexpr const char* kDegrees = " \xC2\xB0"
                                 "C";
// Shown for an empty Text value, so a line never ends in a blank.
constexpr const char* kEmptyText = "(empty)";

// How a value is shown: as the settings pages show it.
enum class Shown {
    OnOff,
    Choice,
    Number,
    Model,
    Range,
    LpRange,
    AtcRange,
    ZeroAdj,
    LpZeroAdj,
    CompUpper,
    CompLower,
    BinUpper,
    BinLower,
    Temperature,
    Alpha,
    R1,
    K,
    ScalingA,
    ScalingB,
    Delay,
    Text,
    Inst,
};

// One value of a settings-file key: the item's name ("%s" stands for the element of an array key)
// and how its value is shown.
struct Words {
    // The settings-file key; the MUX condition items carry the "MUX_" prefix.
    std::string Key;
    // Index of the value within the key's entry; ItemName's fallback label shows it one-based.
    int Field;
    // For array keys, "%s" is replaced once by ElementName.
    const char* Label;
    Shown How;
    // Indexed by the stored number; Chosen prints the bare number when the index falls outside the
    // list.
    std::vector<const char*> Choices {};
};

// Stored value 0 is the first name, so 3 in a speed key shows "FAST".
const std::vector<const char*> kSpeeds { "SLOW2", "SLOW1", "MED", "FAST" };
const std::vector<const char*> kTones { "OFF", "TYPE1", "TYPE2", "TYPE3" };
const std::vector<const char*> kCounts { "CONT.", "1", "2", "3", "4", "5" };
const std::vector<const char*> kLimitModes { "ABS", "REF%" };
const std::vector<const char*> kErrorModes { "CurErr", "OvrRng" };
// Names the elements of the beep keys rather than their values, e.g. element 1 is "IN".
const std::vector<const char*> kBeepEventNames { "Hi", "IN", "Lo", "PASS", "FAIL" };

// The items of the condition keys, shared by the front terminals and every MUX channel.
std::vector<Words> ConditionWords(const char* prefix)
{
    // Builds the full key, e.g. prefix "MUX_" and "RANGE" give "MUX_RANGE".
    const auto key = [prefix](const char* name) { return std::string(prefix) + name; };
    // The scaling keys do not follow the prefix rule: the front's key is "SCALING" and the MUX's
    // is "MUX_SCA".
    const std::string scaling = *prefix == '\0' ? "SCALING" : "MUX_SCA";
    return {
        { key("LOW_POWER"), 0, "Low Power", Shown::OnOff },
        { key("100M_HI"), 0, "100M\xCE\xA9 Precision", Shown::OnOff },
        { key("RANGE"), 0, "Range", Shown::Range },
        { key("LP_RANGE"), 0, "Low Power range", Shown::LpRange },
        { key("AUTO_RANGE"), 0, "Auto-Range", Shown::OnOff },
        { key("MEAS_CURR"), 0, "Meas. Current Low", Shown::OnOff },
        { key("0ADJ"), 0, "0ADJ %s", Shown::OnOff },
        { key("0ADJ"), 1, "0ADJ %s value", Shown::ZeroAdj },
        { key("LP_0ADJ"), 0, "Low Power 0ADJ %s", Shown::OnOff },
        { key("LP_0ADJ"), 1, "Low Power 0ADJ %s value", Shown::LpZeroAdj },
        { key("SPEED"), 0, "Speed", Shown::Choice, kSpeeds },
        { key("OVC"), 0, "OVC", Shown::OnOff },
        { key("CONTACT_CHECK"), 0, "Contact Check", Shown::OnOff },
        { key("LP_CONTACT_CHECK"), 0, "Low Power Contact Check", Shown::OnOff },
        { key("CONTACT_IMPRV"), 0, "Contact Improve", Shown::OnOff },
        { key("AVG"), 0, "Average", Shown::OnOff },
        { key("AVG"), 1, "Average times", Shown::Number },
        { key("DELAY"), 0, "Delay", Shown::OnOff },
        { key("DELAY"), 1, "Delay time", Shown::Delay },
        { key("DT"), 0, "Delta T", Shown::OnOff },
        { key("DT"), 1, "Delta T t1", Shown::Temperature },
        { key("DT"), 2, "Delta T R1", Shown::R1 },
        { key("DT"), 3, "Delta T k", Shown::K },
        { key("TC"), 0, "TC", Shown::OnOff },
        { key("TC"), 1, "TC t0", Shown::Temperature },
        { key("TC"), 2, "TC \xCE\xB1", Shown::Alpha },
        { scaling, 0, "Scaling", Shown::OnOff },
        { scaling, 1, "Scaling A", Shown::ScalingA },
        { scaling, 2, "Scaling B", Shown::ScalingB },
        { scaling, 3, "Scaling unit", Shown::Choice, { "\xCE\xA9", "None", "User" } },
        { scaling, 4, "Scaling user unit", Shown::Text },
        { key("PURE_RESISTANCE"), 0, "Pure Resistance", Shown::OnOff },
    };
}

// The items of the general keys beside the conditions: the model, the front terminals' own and
// the MUX globals.
std::vector<Words> GeneralWords()
{
    return {
        { "MODEL", 0, "Model", Shown::Model },
        { "MUX_ON", 0, "MUX", Shown::OnOff },
        { "MUX_SCAN", 0, "MUX scan", Shown::OnOff },
        { "SELF_CALB", 0, "Auto Self Calibration", Shown::OnOff },
        { "AUTO_HOLD", 0, "Auto Hold", Shown::OnOff },
        { "COMP", 0, "Comparator", Shown::OnOff },
        { "COMP", 1, "Comparator mode", Shown::Choice, kLimitModes },
        { "COMP", 2, "Comparator upper", Shown::CompUpper },
        { "COMP", 3, "Comparator lower", Shown::CompLower },
        { "STATISTICS", 0, "Statistics", Shown::OnOff },
        { "BEEP_TYPE", 0, "Beep %s", Shown::Choice, kTones },
        { "BEEP_TYPE", 1, "Beep %s count", Shown::Choice, kCounts },
        { "BIN", 0, "BIN", Shown::OnOff },
        { "BIN_BIT", 0, "BIN %s", Shown::OnOff },
        { "BIN_BIT", 1, "BIN %s mode", Shown::Choice, kLimitModes },
        { "BIN_BIT", 2, "BIN %s upper", Shown::BinUpper },
        { "BIN_BIT", 3, "BIN %s lower", Shown::BinLower },
        { "OVER_RANGE_ERROR_OUTPUT", 0, "Over Range Error Output", Shown::OnOff },
        { "CURRENT_ERROR_MODE", 0, "Current Error Mode", Shown::Choice, kErrorModes },
        { "MUX_MEAS_METHOD", 0, "MUX measuring method", Shown::Choice, { "4wire", "2wire" } },
        { "MUX_SCAN_METHOD", 0, "MUX scan method", Shown::Choice, { "STEP", "AUTO" } },
        { "MUX_FAIL_STOP", 0, "MUX fail stop", Shown::OnOff },
        { "MUX_SELF_CALB", 0, "MUX auto self calibration", Shown::OnOff },
        { "MUX_OVER_RANGE_ERROR_OUTPUT", 0, "MUX over range error output", Shown::OnOff },
        { "MUX_CURRENT_ERROR_MODE", 0, "MUX current error mode", Shown::Choice, kErrorModes },
        { "MUX_BEEP_TYPE", 0, "MUX beep %s", Shown::Choice, kTones },
        { "MUX_BEEP_TYPE", 1, "MUX beep %s count", Shown::Choice, kCounts },
        { "MUX_AUTO_HOLD", 0, "MUX auto hold", Shown::OnOff },
    };
}

// The items of a MUX channel beside its conditions: its terminals, comparator and A-TC sensor.
std::vector<Words> ChannelWords()
{
    return {
        { "MUX_PIN", 0, "Enable", Shown::OnOff },
        { "MUX_PIN", 1, "CH Name", Shown::Text },
        { "MUX_PIN", 2, "MUX Unit", Shown::Choice, { "UNIT1", "UNIT2" } },
        { "MUX_PIN", 3, "TermA", Shown::Number },
        { "MUX_PIN", 4, "TermB", Shown::Number },
        { "MUX_PIN", 5, "Inst.", Shown::Inst },
        { "MUX_PIN", 6, "0ALL", Shown::OnOff },
        { "MUX_COMP", 0, "Comparator", Shown::OnOff },
        { "MUX_COMP", 1, "Comparator mode", Shown::Choice, kLimitModes },
        { "MUX_COMP", 2, "Comparator reference CH1", Shown::OnOff },
        { "MUX_COMP", 3, "Comparator upper", Shown::CompUpper },
        { "MUX_COMP", 4, "Comparator lower", Shown::CompLower },
        { "MUX_COMP", 5, "Pass Conditions", Shown::Choice, { "OFF", "Hi", "IN", "Lo", "Hi-Lo", "ALL" } },
        { "MUX_ATC_TC", 0, "A-TC", Shown::OnOff },
        { "MUX_ATC_TC", 1, "A-TC t0", Shown::Temperature },
        { "MUX_ATC_TC", 2, "A-TC \xCE\xB1", Shown::Alpha },
        { "MUX_ATC_DT", 0, "A-TC t1", Shown::Temperature },
        { "MUX_ATC_DT", 1, "A-TC R1", Shown::R1 },
        { "MUX_ATC_DT", 2, "A-TC TCR", Shown::Alpha },
        { "MUX_ATC_DT", 3, "A-TC k", Shown::K },
        { "MUX_ATC_PIN", 0, "A-TC MUX Unit", Shown::Choice, { "UNIT1", "UNIT2" } },
        { "MUX_ATC_PIN", 1, "A-TC TermA", Shown::Number },
        { "MUX_ATC_PIN", 2, "A-TC TermB", Shown::Number },
        { "MUX_ATC_SPEED", 0, "A-TC Speed", Shown::Choice, kSpeeds },
        { "MUX_ATC_AUTO_RANGE", 0, "A-TC Auto-Range", Shown::OnOff },
        { "MUX_ATC_RANGE", 0, "A-TC Range", Shown::AtcRange },
        { "MUX_ATC_DELAY", 0, "A-TC Delay", Shown::OnOff },
        { "MUX_ATC_DELAY", 1, "A-TC Delay time", Shown::Delay },
        { "MUX_ATC_AVG", 0, "A-TC Average", Shown::OnOff },
        { "MUX_ATC_AVG", 1, "A-TC Average times", Shown::Number },
        { "MUX_ATC_OVC", 0, "A-TC OVC", Shown::OnOff },
        { "MUX_ATC_PURE_RESISTANCE", 0, "A-TC Pure Resistance", Shown::OnOff },
        { "MUX_ATC_MEAS_CURR", 0, "A-TC Meas. Current Low", Shown::OnOff },
        { "MUX_ATC_CONTACT_CHECK", 0, "A-TC Contact Check", Shown::OnOff },
        { "MUX_ATC_CONTACT_IMPRV", 0, "A-TC Contact Improve", Shown::OnOff },
        { "MUX_ATC_100M_HI", 0, "A-TC 100M\xCE\xA9 Precision", Shown::OnOff },
    };
}

std::vector<Words> BuildTable()
{
    std::vector<Words> table = GeneralWords();
    // Order: general, channel, front conditions, MUX conditions; FindWords returns the first entry
    // whose key and field match.
    for (std::vector<Words> part : { ChannelWords(), ConditionWords(""), ConditionWords("MUX_") })
        table.insert(table.end(), part.begin(), part.end());
    return table;
}

const Words* FindWords(const std::string& key, int field)
{
    // Built once, on the first call, as a function-local static, then searched linearly by key and
    // field.
    static const std::vector<Words> table = BuildTable();
    const auto found
        = std::find_if(table.begin(), table.end(), [&](const Words& w) { return key == w.Key && field == w.Field; });
    // Null for an unlisted pair; ItemName then names it by key and field, and CompareSettings
    // keeps the raw texts.
    return found == table.end() ? nullptr : &*found;
}

const MeasCondition& ConditionOf(const MeasSetData& data, const SettingFieldDifference& place)
{
    // A channel difference reads the channel of the table the place names; every other field reads
    // the front terminals' conditions.
    return place.IsChannel ? data.Channels(place.Table)[static_cast<size_t>(place.Channel)] : data.Front.Cond;
}

RangeContext ContextWith(const MeasCondition& c, int32_t model, bool lowPower)
{
    RangeContext context = CProcessData::ContextOf(c, model);
    // Replaces the low-power flag ContextOf derived, so an item is named with the flag it calls
    // for rather than the one stored in the condition.
    context.LowPower = lowPower ? 1 : 0;
    return context;
}

std::string CountWithUnit(const RangeContext& context, int range, int64_t count)
{
    return CountToText(context, range, count) + " " + CProcessData::UnitLabel(context, range);
}

std::string Chosen(const std::vector<const char*>& choices, int64_t index)
{
    if (index >= 0 && static_cast<size_t>(index) < choices.size())
        return choices[static_cast<size_t>(index)];
    // Index 7 against the four speeds prints "7", and -1 prints "-1".
    return FormatC("%lld", static_cast<long long>(index));
}

// The value of one side, shown as the pages show it; the conditions of that side's own set
// decide ranges and units.
std::string Show(
    const Words& words, const std::string& text, const MeasSetData& data, const SettingFieldDifference& place)
{
    // Both parses are done up front, and each case uses whichever kind its value is stored as.
    const int64_t number = StrToLongLongC(text);
    const double real = StrToDoubleC(text);
    const int32_t model = data.ModelCode;
    const MeasCondition& c = ConditionOf(data, place);
    const RangeContext context = CProcessData::ContextOf(c, model);
    // The stored range decides the unit and scaling of the comparator and BIN counts below.
    const int range = StoredRange(c, model);
    // A lower limit is a percentage whenever its mode is not absolute: the condition's comparator
    // mode for CompLower, and for BinLower the mode of the front BIN row that the element names.
    const bool percent = words.How == Shown::CompLower ? c.CompMode != CompareMode::Abs
        : words.How == Shown::BinLower ? data.Front.BinBit[static_cast<size_t>(place.Element)].Mode != CompareMode::Abs
                                       : false;
    switch (words.How) {
    case Shown::OnOff:
        // Any nonzero value is ON.
        return number != 0 ? "ON" : "OFF";
    case Shown::Choice:
        return Chosen(words.Choices, number);
    case Shown::Number:
        return text;
    case Shown::Model:
        // Code 0 means no model was set.
        return number == 0 ? std::string("Unset") : ModelNameOfCode(static_cast<int32_t>(number));
    case Shown::Range:
    case Shown::LpRange:
    case Shown::AtcRange:
        // Only LpRange asks for the low-power context; Range and AtcRange are named with low power
        // cleared.
        return CProcessData::RangeName(ContextWith(c, model, words.How == Shown::LpRange), static_cast<int>(number))
            + kOhmSuffix;
    case Shown::ZeroAdj:
    case Shown::LpZeroAdj: {
        const RangeContext zero = ContextWith(c, model, words.How == Shown::LpZeroAdj);
        // The element is a range index here, and it both scales the value and picks its unit.
        return ZeroAdjustValueToText(zero, place.Element, static_cast<int32_t>(number)) + " "
            + CProcessData::UnitLabel(zero, place.Element);
    }
    case Shown::CompUpper:
    case Shown::BinUpper:
        // Upper limits are always counts, shown in the unit of the stored range.
        return CountWithUnit(context, range, number);
    case Shown::CompLower:
    case Shown::BinLower:
        return percent ? PercentToText(number) + " %" : CountWithUnit(context, range, number);
    case Shown::Temperature:
        return FormatTemperature(real) + kDegrees;
    case Shown::Alpha:
        // kDegrees + 1 skips the leading space, so the rest of kDegrees follows "ppm/" directly.
        return FormatAlpha(static_cast<int32_t>(number)) + " ppm/" + std::string(kDegrees + 1);
    case Shown::R1:
        return FormatR1(real) + kOhmSuffix;
    case Shown::K:
        return FormatK(real);
    case Shown::ScalingA:
        return FormatScalingA(real);
    case Shown::ScalingB:
        return FormatScalingB(real);
    case Shown::Delay:
        return FormatDelay(static_cast<int32_t>(number)) + " ms";
    case Shown::Text:
        return text.empty() ? std::string(kEmptyText) : text;
    case Shown::Inst:
        // Zero stands for the model's own MUX instrument, taken from ModelInfoOf.
        return number != 0 ? "EXT" : ModelInfoOf(model).MuxInstrument;
    }
    // Reached only by a Shown value outside the cases above, and then the raw text is shown.
    return text;
}

// The element of an array key as the pages name it: a range, a beep event, a BIN row.
std::string ElementName(const SettingFieldDifference& place, const MeasSetData& data)
{
    const std::string& key = place.Key;
    // Matches both BEEP_TYPE and MUX_BEEP_TYPE.
    if (key.find("BEEP") != std::string::npos)
        return Chosen(kBeepEventNames, place.Element);
    // BIN rows are named by their bare element number.
    if (key == "BIN_BIT")
        return FormatC("%d", place.Element);
    // Of the labels with "%s", only the 0ADJ keys, front and MUX, remain here; their elements are
    // ranges, and the LP_0ADJ ones take the low-power context.
    const bool lowPower = key.find("LP_0ADJ") != std::string::npos;
    return CProcessData::RangeName(ContextWith(ConditionOf(data, place), data.ModelCode, lowPower), place.Element)
        + kOhmSuffix;
}

std::string ItemName(const Words* words, const SettingFieldDifference& place, const MeasSetData& data)
{
    // An unlisted key gets the key and its one-based field, so field 2 of key "X" reads "X 3".
    std::string label = words != nullptr ? words->Label : place.Key + FormatC(" %d", place.Field + 1);
    const size_t slot = label.find("%s");
    // Only the first "%s" is filled, and every listed label has at most one.
    if (slot != std::string::npos)
        label.replace(slot, 2, ElementName(place, data));
    // The MUX auto hold is one setting, written with every channel.
    if (!place.IsChannel || place.Key == "MUX_AUTO_HOLD")
        return label;
    // Channel 0 in table 1 gives "CH1 (2wire) Range".
    return FormatC("CH%d ", place.Channel + 1) + (place.Table == 1 ? "(2wire) " : "") + label;
}

} // namespace

std::vector<SettingDifference> CompareSettings(const MeasSetData& left, const MeasSetData& right)
{
    std::vector<SettingDifference> differences;
    for (const SettingFieldDifference& place : DifferentFields(left, right)) {
        const Words* words = FindWords(place.Key, place.Field);
        // The item is named from the left set's conditions, so a range element is named as the
        // left side calls it.
        SettingDifference difference { ItemName(words, place, left), place.LeftText, place.RightText };
        if (words != nullptr) {
            const std::string leftShown = Show(*words, place.LeftText, left, place);
            const std::string rightShown = Show(*words, place.RightText, right, place);
            // Between models a range number can name the same range on both; within one model
            // the values differ below what the page shows, and the file's own texts tell them apart.
            if (leftShown == rightShown && left.ModelCode != right.ModelCode)
                continue;
            // Within one model, equal shown texts keep the file's raw texts, so the two sides
            // still differ on screen.
            if (leftShown != rightShown) {
                difference.Left = leftShown;
                difference.Right = rightShown;
            }
        }
        // Removes repeats, e.g. MUX_AUTO_HOLD, written with each channel, gives the same line for
        // every channel.
        if (std::find(differences.begin(), differences.end(), difference) == differences.end())
            differences.push_back(std::move(difference));
    }
    return differences;
}

std::string DifferenceLine(
    const SettingDifference& difference, const std::string& leftName, const std::string& rightName)
{
    // Reads, for example, "Speed: FAST (A) / MED (B)".
    return difference.Item + ": " + difference.Left + " (" + leftName + ") / " + difference.Right + " (" + rightName
        + ")";
}

std::string DifferenceText(
    const std::vector<SettingDifference>& differences, const std::string& leftName, const std::string& rightName)
{
    // With no differences, the text is kSettingsEqual on a line of its own.
    if (differences.empty())
        return std::string(kSettingsEqual) + "\n";
    std::string text;
    for (const SettingDifference& difference : differences)
        text += DifferenceLine(difference, leftName, rightName) + "\n";
    return text;
}

std::string NotComparedText(const MeasSetData& instrument)
{
    // Non-MUX models get no notice; for a MUX model the notice depends on whether the MUX is on in
    // the instrument's set.
    if (!IsMuxModel(instrument.ModelCode))
        return {};
    return instrument.MuxOn != 0 ? kFrontNotCompared : kMuxNotCompared;
}

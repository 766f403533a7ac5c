#pragma once

#include <string>
#include <vector>

#include "settings/meas_set_data.h"

// What differs between two sets of measurement conditions, in the operator's words: each item
// named as the settings pages name it (MUX channel items after their channel, "CH4 Comparator
// upper"; items of the 2-wire tables marked so) and each value shown as those pages show it,
// with its unit. Shared by the command line's "diff" and the Measurement Settings dialog.

struct SettingDifference {
    std::string Item;
    std::string Left;
    std::string Right;

    bool operator==(const SettingDifference&) const = default;
};

// Every item whose settings-file value differs, in the order of the file. An item that several
// lines of the file carry (the MUX auto hold, written with every channel) is listed once.
[[nodiscard]] std::vector<SettingDifference> CompareSettings(const MeasSetData& left, const MeasSetData& right);

// "CH4 Comparator upper: 1.10000 Ω (file) / 1.20000 Ω (instrument)".
[[nodiscard]] std::string DifferenceLine(
    const SettingDifference& difference, const std::string& leftName, const std::string& rightName);

// The whole list, one line each ending in "\n"; kSettingsEqual when there is nothing to list.
[[nodiscard]] std::string DifferenceText(
    const std::vector<SettingDifference>& differences, const std::string& leftName, const std::string& rightName);

// The instrument reports only the list of the terminals it has selected (the front settings, or
// the MUX tables): the other page is not compared, and a comparison with it says so. Empty for a
// model without the MUX, which has the front settings only.
[[nodiscard]] std::string NotComparedText(const MeasSetData& instrument);

inline constexpr const char* kSettingsEqual = "The settings are the same.";
inline constexpr const char* kMuxNotCompared
    = "The MUX settings were not compared: the instrument has the front terminals selected and reports only the "
      "front settings.";
inline constexpr const char* kFrontNotCompared
    = "The front settings were not compared: the instrument has the MUX selected and reports only the MUX settings.";

#pragma once

#include <string>
#include <vector>

#include "settings/meas_set_data.h"

// One value of a settings file that differs between two sets: its key, the table (0 4-wire,
// 1 2-wire) and channel index of a channel key, the element of an array key, its position among
// the values of its line, and its text in the file of each set.
struct SettingFieldDifference {
    std::string Key;
    int Table = 0;
    int Channel = 0;
    int Element = 0;
    int Field = 0;
    bool IsChannel = false;
    std::string LeftText;
    std::string RightText;

    bool operator==(const SettingFieldDifference&) const = default;
};

// The values whose settings-file text differs between two sets, in the order of the file: the
// general keys, then every channel of the 4-wire tables, then of the 2-wire tables. Two sets are
// equal here exactly when their files are, so nothing that a file would carry goes unseen. Array
// keys are compared over the elements of the larger of the two models; the A-TC keys when either
// set is of the model that has them.
[[nodiscard]] std::vector<SettingFieldDifference> DifferentFields(const MeasSetData& left, const MeasSetData& right);

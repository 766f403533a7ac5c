#pragma once

#include <optional>

#include <CLI/CLI.hpp>

#include "settings/setting_data.h"

// The alarm options of "capture": each one given overrides its [ALARM] key of the configuration.
struct AlarmOptions {
    std::optional<int> ConsecutiveFail;
    std::optional<int> YieldScans;
    std::optional<double> YieldPercent;
    bool RunRules = false;
    std::optional<double> CpkBelow;
    std::optional<int> CpkAfter;
    bool StopOnAlarm = false;
};

void AddAlarmOptions(CLI::App& sub, AlarmOptions& options);
// The configuration's alarms with the options given over them.
void ApplyAlarmOptions(const AlarmOptions& options, AlarmSettings& alarms);

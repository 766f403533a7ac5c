// The alarm options of "capture", over the [ALARM] keys of the configuration.
#include "cli/cli_capture_alarms.h"

void AddAlarmOptions(CLI::App& sub, AlarmOptions& options)
{
    // One bound serves the counting options: 0 stays in range because it means off, and
    // kMaxAlarmCount caps N, K and Z alike.
    const auto count = CLI::Range(0, kMaxAlarmCount);
    sub.add_option("--alarm-consecutive-fail", options.ConsecutiveFail,
           "Alarm after N failing readings in a row on one channel (0: off; default [ALARM] ConsecutiveFail=)")
        ->check(count);
    sub.add_option("--alarm-yield-scans", options.YieldScans,
           "Alarm when the yield of a channel's last K judged readings is below --alarm-yield-percent (0: off)")
        ->check(count);
    sub.add_option("--alarm-yield-percent", options.YieldPercent, "The yield in % that alarms (0: off)")
        ->check(CLI::Range(0.0, 100.0));
    sub.add_flag("--alarm-run-rules", options.RunRules, "Alarm when a reading breaks a run rule (1 to 4)");
    sub.add_option("--alarm-cpk-below", options.CpkBelow, "Alarm when a channel's Cpk is below Y (0: off)")
        ->check(CLI::Range(0.0, kMaxCpkBelow));
    // The lower bound of 2 keeps the Cpk check from being asked for over fewer than two readings
    // of a channel.
    sub.add_option("--alarm-cpk-after", options.CpkAfter, "... once the channel has Z readings (default 30)")
        ->check(CLI::Range(2, kMaxAlarmCount));
    sub.add_flag("--stop-on-alarm", options.StopOnAlarm,
        "An alarm stops the capture, rows kept, with exit status 3 (default [ALARM] StopOnAlarm=)");
}

void ApplyAlarmOptions(const AlarmOptions& options, AlarmSettings& alarms)
{
    // value_or keeps the loaded setting for each option not given, so --alarm-yield-scans 20 alone
    // changes YieldScans and leaves every other [ALARM] key as configured.
    alarms.ConsecutiveFail = options.ConsecutiveFail.value_or(alarms.ConsecutiveFail);
    alarms.YieldScans = options.YieldScans.value_or(alarms.YieldScans);
    alarms.YieldPercent = options.YieldPercent.value_or(alarms.YieldPercent);
    alarms.CpkBelow = options.CpkBelow.value_or(alarms.CpkBelow);
    alarms.CpkAfter = options.CpkAfter.value_or(alarms.CpkAfter);
    // The two flags can only switch on: without them the configured RunRules and StopOnAlarm stay,
    // so a configuration that sets them cannot be turned off here.
    if (options.RunRules)
        alarms.RunRules = 1;
    if (options.StopOnAlarm)
        alarms.StopOnAlarm = 1;
}

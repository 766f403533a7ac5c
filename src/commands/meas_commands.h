#pragma once

#include <string>

#include "base/numeric_locale.h"

// The lines an acquisition sends: its requests, its queries and the settings it makes at Start
// and Stop. The spelling of each is what the instrument has always been sent.
namespace MeasCmd {

// Single readings.
inline constexpr const char* kFetch = ":FETCh?";
inline constexpr const char* kFetchLimit = ":FETCh? LIMit";
inline constexpr const char* kRead = ":READ?";
inline constexpr const char* kReadLimit = ":READ? LIMit";
inline constexpr const char* kTemperature = ":FETC:TEMP?";
inline constexpr const char* kContinuousOn = ":init:cont on";
inline constexpr const char* kContinuousOff = ":init:cont off";
inline constexpr const char* kTriggerImmediate = ":trig:sour imm";
inline constexpr const char* kTriggerSourceQuery = ":trig:sour?";
inline constexpr const char* kInputPort = "io:input?";

// MUX scans.
inline constexpr const char* kScanTriggerExternal = "TRIGGER:SOURCE EXT";
inline constexpr const char* kScanTriggerImmediate = "TRIGGER:SOURCE IMM";
inline constexpr const char* kScanState = "SCAN:STATe?";
inline constexpr const char* kTotalJudge = ":CALCulate:LIMit:JUDGe:TOTal?";

// Start and Stop.
inline constexpr const char* kDataFormat = ":SYST:DATA 0";
inline constexpr const char* kAbort = ":ABORt";
inline constexpr const char* kChannelQuery = "CH";
inline constexpr const char* kScanModeQuery = "SCAN:MODE";
inline constexpr const char* kFrontCheck = "FRONtcheck";
inline constexpr const char* kFailStopQuery = "SCAN:FAIL:STOP";

// One channel's reading with its judgements.
inline std::string FetchChannel(int channel)
{
    return FormatC("%s,%d", ":FETCH? LIMJdge", channel);
}

// Whether a channel is enabled in the scan.
inline std::string ChannelStateQuery(int channel)
{
    return FormatC("%s %d", "CH:STATe?", channel);
}

// Selects the channel measured when the MUX does not scan.
inline std::string SelectChannel(int channel)
{
    return FormatC("%s %d", "CH", channel);
}

} // namespace MeasCmd

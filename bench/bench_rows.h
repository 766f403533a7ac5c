#pragma once

// The scans the store benches record: `channels` readings a row, one row every `stepMs` ms, with
// a serial number, and every 50th row failing on one channel.
#include <cstdint>
#include <string>

#include "base/numeric_locale.h"
#include "store/result_store.h"

inline void FillStoreRow(long number, int channels, int64_t stepMs, StoreRow& row)
{
    row.Number = static_cast<int32_t>(number);
    row.TimeMs = 1765800000000 + number * stepMs;
    row.Serial = "SN-" + std::to_string(1000000 + number);
    row.TotalJudge = number % 50 == 0 ? "FAIL" : "PASS";
    row.Readings.resize(static_cast<size_t>(channels));
    for (int channel = 0; channel < channels; ++channel) {
        const double value = 1.0e-3 * (channel + 1) + static_cast<double>(number % 1000) * 1.0e-9;
        const bool fails = number % 50 == 0 && channel == number % channels;
        StoreReading& reading = row.Readings[static_cast<size_t>(channel)];
        reading.Channel = channel + 1;
        reading.ValueText = FormatC("%+.5E", value);
        reading.Value = value;
        reading.Comparator = fails ? "HI" : "IN";
        reading.Judge = fails ? "FAIL" : "PASS";
    }
}

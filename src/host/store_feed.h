#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/step_arrays.h"
#include "settings/meas_set_data.h"
#include "settings/setting_data.h"
#include "store/result_store.h"

// What a capture hands the station's results store beside the text file or workbook: the store a
// configuration names, the station's name, a recorded row in the store's terms, the channels'
// limits from the conditions read at Start, and what the store says of a run that never ended.

// The store a capture feeds: none when [STORE] Enabled=0, else [STORE] Path=, else
// results.sqlite in the data folder.
[[nodiscard]] std::string StorePathOf(const CSettingData& config);

// The station's name in the store: [STORE] Station=, else the computer's host name.
[[nodiscard]] std::string StationNameOf(const CSettingData& config);

// Whether a part's serial number can tag a row: at most 64 characters, none of them a control
// character. What the operator is told of one that cannot.
[[nodiscard]] bool SerialUsable(const std::string& serial);
inline constexpr size_t kMaxSerialLength = 64;
inline constexpr const char* kSerialRefused = "A serial number has at most 64 characters and no control characters.";

// The value text as a number; NaN when the instrument sent none (an overflow, "LINK LOST").
[[nodiscard]] double StoredValueOf(const std::string& text);

// A recorded row: `channels` names the MUX channel of each position recorded (0: the front
// terminals); a scan's total judgement is its row's, a single reading has none of its own.
struct RecordedRow {
    int32_t Number = 0;
    int64_t TimeMs = 0;
    std::string Serial;
    int32_t Retest = 0;
    std::string Total;
    std::string Temperature; // as the recorder was handed it; empty when the row records none
    std::vector<int32_t> Channels;
};
[[nodiscard]] StoreRow StoreRowOf(const RecordedRow& recorded, const StepArrays& steps, bool channelJudges);

// The gap row of a lost link, lost at `timeMs`.
[[nodiscard]] StoreRow StoreGapRowOf(int64_t timeMs);

// Each measured channel's name, unit and comparator limits as the conditions give them
// (channel 0: the front terminals).
[[nodiscard]] std::vector<StoreChannel> StoreChannelsOf(const MeasSetData& data, const std::vector<int32_t>& channels);

// The last run of the station that never ended while no capture writes its result file any more
// (it was killed): a line naming it and what the store holds of it; empty when there is none.
[[nodiscard]] std::string UnendedRunWarning(CResultStore& store, const std::string& station);

inline constexpr const char* kUnendedRun
    = "The run %s (started %s, into %s) never ended: the store holds %d row(s) of it. \"vx6207-cli db check\" "
      "compares them with the file.";

// What the operator is told when [STORE] Server= cannot be used (a password in it): the capture
// goes on, its rows stay in the store.
inline constexpr const char* kServerNotUsed = "Rows are not sent to the line server: ";
[[nodiscard]] std::string FormatServerNotUsed(const std::string& cause);

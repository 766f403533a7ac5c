// "db check": a stored run compared with the result file it names, row by row.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>
#include <unordered_map>

#include "base/file_io.h"
#include "base/numeric_locale.h"
#include "store/store_import.h"
#include "store/store_import_rows.h"

namespace {

// How many differing rows each side names at most; any further differences are counted in the maps
// but not listed.
constexpr size_t kDifferencesNamed = 5;

// A text that reads as a number becomes its "%.10g" form, so "+1.50E+00" from the file and "1.5"
// both key as "1.5". A text that is no number (NaN) keys as written, so "LINK LOST" matches only
// itself.
std::string ValueKey(const std::string& text)
{
    const double value = ImportValueOf(text);
    return std::isnan(value) ? text : FormatC("%.10g", value);
}

std::string RowKey(int64_t utcMs, bool gap, const std::vector<std::string>& values)
{
    // The time is floored to whole seconds, for negative times too: -1 ms gives (-1 - 999) / 1000
    // = -1, not 0. A row that differs from its stored copy by less than a second therefore keeps
    // the same key.
    std::string key
        = FormatC("%lld|%d", static_cast<long long>(utcMs >= 0 ? utcMs / 1000 : (utcMs - 999) / 1000), gap ? 1 : 0);
    for (const std::string& value : values)
        key += '|' + ValueKey(value);
    return key;
}

struct KeyPlace {
    // File rows count up and store rows count down, so 0 means both sides held the key equally
    // often. For example, 2 means the file holds two more such rows than the store.
    int64_t Count = 0; // rows of the file less rows of the store with this key
    int64_t FirstRow = 0; // 1-based, where the key was first met
    int64_t TimeMs = 0;
};

std::string PlaceText(const KeyPlace& place, int32_t utcOffsetMin)
{
    // The UTC time is moved back onto the station's clock by the offset in minutes. An offset of
    // 60 adds 3 600 000 ms before the time is split into date and time fields.
    const auto local = static_cast<std::time_t>((place.TimeMs + int64_t { utcOffsetMin } * 60000) / 1000);
    const std::tm parts = UtcTimeOf(local);
    return FormatC("row %lld, %04d-%02d-%02d %02d:%02d:%02d", static_cast<long long>(place.FirstRow),
        parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

} // namespace

// Every row of the matching file run adds one to its key, then every stored row takes one away.
// Keys left above zero are rows only the file holds, and keys below zero are rows only the store
// holds. Duplicates are therefore matched by count, not by place.
bool CompareRunWithFile(const std::string& path, int64_t firstMs,
    const std::function<bool(const std::function<bool(const StoreRow&)>&)>& storedRows, RunDifference& difference)
{
    difference = {};
    std::unordered_map<std::string, KeyPlace> keys;
    CResultReader reader;
    bool inRun = false;
    bool found = false;
    double base = 0.0;
    int32_t offset = 0;
    std::vector<std::string> values;
    LocalClockCache clock;
    const auto onRow = [&](size_t index, const ResultRow& row) {
        const ResultRun& run = reader.Runs()[index];
        // At each run's first row, its start is compared with `firstMs` to the second. Once a run
        // has matched, `found` keeps every later run out, even one starting in the same second.
        if (row.Place == 1) {
            base = LocalBaseOf(path, run);
            const int64_t first = UtcMsOfLocal(LocalSecondsOf(base, run, row), &offset);
            inRun = !found && first / 1000 == firstMs / 1000;
            found = found || inRun;
        }
        if (!inRun)
            return true;
        // Only this call passes the clock cache; the first-row call above fetches the offset
        // instead.
        const int64_t utcMs = UtcMsOfLocal(LocalSecondsOf(base, run, row), nullptr, &clock);
        values.clear();
        // A gap row keys on its time alone. A row of a layout with no steps still contributes one
        // value.
        for (int i = 0; !row.Gap && i < std::max(run.Layout.Steps, 1); ++i)
            values.push_back(row.Steps.Values[static_cast<size_t>(i)]);
        KeyPlace& place = keys[RowKey(utcMs, row.Gap, values)];
        // The file's row number is recorded only the first time a key is met, so a key found on
        // both sides keeps its file place.
        if (place.FirstRow == 0)
            place = { 0, row.Place, utcMs };
        ++place.Count;
        ++difference.FileRows;
        return true;
    };
    const ResultReadEnd end = reader.Read(
        path, [](size_t, const ResultRun&) { return true; }, onRow);
    // A read that stopped part-way is still compared, using the rows read before the fault; only
    // an unreadable file or a missing run ends the comparison here.
    if (end == ResultReadEnd::NotResults || !found) {
        difference.Problem = end == ResultReadEnd::NotResults ? reader.Problem() : path + " does not hold the run";
        return false;
    }
    difference.FileRead = true;
    const bool read = storedRows([&](const StoreRow& row) {
        ++difference.StoreRows;
        values.clear();
        for (const StoreReading& reading : row.Readings)
            values.push_back(reading.ValueText);
        KeyPlace& place = keys[RowKey(row.TimeMs, row.Gap, values)];
        if (place.FirstRow == 0)
            place = { 0, difference.StoreRows, row.TimeMs };
        --place.Count;
        return true;
    });
    if (!read) {
        difference.Problem = "the store could not be read";
        return false;
    }
    std::vector<KeyPlace> onlyInFile;
    std::vector<KeyPlace> onlyInStore;
    // Unordered-map iteration has no order, so both lists are sorted next to name the earliest
    // differences first.
    for (const auto& [key, place] : keys) {
        if (place.Count > 0)
            onlyInFile.push_back(place);
        else if (place.Count < 0)
            onlyInStore.push_back(place);
    }
    const auto byRow = [](const KeyPlace& a, const KeyPlace& b) { return a.FirstRow < b.FirstRow; };
    std::sort(onlyInFile.begin(), onlyInFile.end(), byRow);
    std::sort(onlyInStore.begin(), onlyInStore.end(), byRow);
    for (size_t i = 0; i < onlyInFile.size() && i < kDifferencesNamed; ++i)
        difference.OnlyInFile.push_back(PlaceText(onlyInFile[i], offset));
    for (size_t i = 0; i < onlyInStore.size() && i < kDifferencesNamed; ++i)
        difference.OnlyInStore.push_back(PlaceText(onlyInStore[i], offset));
    return true;
}

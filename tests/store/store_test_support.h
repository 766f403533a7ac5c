#pragma once

// What the store's tests share: a temporary folder, a run and rows to write, and reading a
// stored value back with plain SQL (the store's own queries are tested on their own).
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "store/result_store.h"
#include "temp_folder.h"

class CStoreFolder : public CScopedTempFolder {
public:
    CStoreFolder()
        : CScopedTempFolder("vx-store")
    {
    }
};

inline StoreRun MakeRun(const std::string& lot = "LOT-7", const std::string& operatorName = "Hanna")
{
    StoreRun run;
    run.StartMs = 1765800000123;
    run.UtcOffsetMin = -300;
    run.Station = "LINE-2-ST-4";
    run.Program = "VX6207App";
    run.Version = "0.1.0";
    run.Idn = "VX,VX6207A2,123456,1.02";
    run.Model = "VX6207A2";
    run.InstrumentSerial = "123456";
    run.Interface = "LAN";
    run.Port = "192.168.0.10:7000";
    run.Method = "INTERVAL";
    run.IntervalSec = 0.5;
    run.Count = 100;
    run.Channel = "SCAN";
    run.ResultPath = "results/scan.csv";
    run.SetupText = "[MEAS]\r\nRange=3\r\n";
    run.Operator = operatorName;
    run.Lot = lot;
    run.PartNo = "HARNESS-12";
    run.Note = "after the fixture's repair";
    return run;
}

// A passing row of `channels` MUX channels, values 1.000nnn.
inline StoreRow MakeRow(int number, int channels, const std::string& serial = {})
{
    StoreRow row;
    row.Number = number;
    row.TimeMs = 1765800000123 + number * 250;
    row.Serial = serial;
    row.TotalJudge = "PASS";
    for (int channel = 1; channel <= channels; ++channel) {
        StoreReading reading;
        reading.Channel = channel;
        const int digits = (number * 7 + channel) % 1000;
        reading.ValueText = "+1.00" + std::to_string(100 + digits).substr(0, 3) + "E+00";
        reading.Value = 1.0 + (100 + digits) / 100000.0;
        reading.Comparator = "IN";
        reading.Judge = "PASS";
        row.Readings.push_back(reading);
    }
    return row;
}

// The first column of the first row of a query as text ("NULL" for NULL), or "ERROR: ...".
inline std::string QueryText(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return std::string("ERROR: ") + sqlite3_errmsg(db);
    std::string text = "NULL";
    const int code = sqlite3_step(statement);
    if (code == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL)
        text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    else if (code != SQLITE_ROW && code != SQLITE_DONE)
        text = std::string("ERROR: ") + sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return text;
}

inline int64_t QueryInt(sqlite3* db, const std::string& sql)
{
    return std::stoll(QueryText(db, sql));
}

// Every row of a query, its columns joined with '|' (NULL as "NULL").
inline std::vector<std::string> QueryRows(sqlite3* db, const std::string& sql)
{
    std::vector<std::string> rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return { std::string("ERROR: ") + sqlite3_errmsg(db) };
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::string row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            if (column > 0)
                row += '|';
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            row += text != nullptr ? text : "NULL";
        }
        rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
}

// A second connection to a store file, for reading what another one wrote.
class CStoreReader {
public:
    explicit CStoreReader(const std::string& path)
    {
        (void)sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr); // a failure shows in the queries
    }
    ~CStoreReader() { sqlite3_close(m_db); }
    CStoreReader(const CStoreReader&) = delete;
    CStoreReader& operator=(const CStoreReader&) = delete;
    sqlite3* Db() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// The store's counts of readings against the readings themselves: equal when every row was
// counted once, on its day of the station's clock, the refused ones not at all.
inline const char* const kCountsAsKept
    = "SELECT run_id, channel, judge, comparator, day, n FROM reading_count ORDER BY 1, 2, 3, 4, 5";
inline const char* const kCountsOfReadings
    = "SELECT w.run_id, g.channel, coalesce(g.judge, 0), coalesce(g.comparator, 0),"
      " CASE WHEN w.time_ms + r.utc_offset_min * 60000 >= 0 THEN (w.time_ms + r.utc_offset_min * 60000) / 86400000"
      " ELSE (w.time_ms + r.utc_offset_min * 60000 - 86399999) / 86400000 END, count(*)"
      " FROM reading g JOIN row w ON w.id = g.row_id JOIN run r ON r.id = w.run_id"
      " GROUP BY 1, 2, 3, 4, 5 ORDER BY 1, 2, 3, 4, 5";

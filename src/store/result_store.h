#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

// The station's results store: one SQLite file per station that keeps every recorded row beside
// the text file or workbook, with the run's conditions and the part's serial number, so that a
// result can be found again without opening a file. One object per thread; two objects (two
// captures) may write to one file at once: WAL and a busy time-out make the second one wait.

// How a run ended; kept as an integer in the file, so the numbers never change.
enum class RunEnd : int32_t { Running = 0, Completed = 1, Stopped = 2, Failed = 3 };

struct StoreRun { // one acquisition
    std::string Uuid; // random UUID v4, text form (filled by BeginRun when empty)
    int64_t StartMs = 0; // UTC milliseconds since 1970
    int32_t UtcOffsetMin = 0; // the station's offset at start, minutes
    std::string Station, Program, Version;
    std::string Idn, Model, InstrumentSerial;
    std::string Interface, Port; // "LAN"/"RS-232C"... as the comm settings name them; port or host:port
    std::string Method; // "KEY", "TRIGGER", "INTERVAL" (as the capture names them)
    double IntervalSec = 0.0;
    int32_t Count = 0;
    std::string Channel; // "FRONT", "SCAN" or the MUX channel number as text
    std::string ResultPath; // the text file or workbook
    std::string SetupText; // the setup snapshot's conditions (.vxf text), empty when none
    std::string Operator, Lot, PartNo, Note;
};

struct StoreChannel { // a channel's limits and unit from the setup snapshot
    int32_t Channel = 0; // 0: the front terminal
    std::string Name, Unit, Upper, Lower, Reference; // as the snapshot gives them (text)
};

struct StoreReading {
    int32_t Channel = 0; // 0: the front terminal
    std::string ValueText; // exactly as the instrument sent it
    double Value = std::numeric_limits<double>::quiet_NaN(); // NaN when the text is no number
    std::string Comparator, Judge; // the comparator and the channel judgement texts
};

struct StoreRow {
    int32_t Number = 0; // the row number in the file (0 for a gap row)
    int64_t TimeMs = 0; // UTC ms
    std::string Serial; // the part's serial number, empty when none
    int32_t Retest = 0; // times this serial was measured before in this lot
    std::string TotalJudge;
    bool Gap = false; // the row that marks a lost link
    std::string Temperature; // as the recorder was handed it (the instrument's reply); empty when none
    std::vector<StoreReading> Readings;
};

struct StoreAlarm { // an alarm raised during the run
    int32_t RowNumber = 0; // the row that raised it, as the file numbers it
    int64_t TimeMs = 0; // UTC ms of that row
    int32_t Channel = 0; // 0: the front terminal
    std::string Name; // the channel's name ("FRONT", "CH17")
    std::string Kind; // "consecutive-fail", "yield", "run-rule", "cpk"
    std::string Text; // "CH17 4 consecutive FAIL"
};

class CResultStore {
public:
    CResultStore();
    ~CResultStore();
    CResultStore(const CResultStore&) = delete;
    CResultStore& operator=(const CResultStore&) = delete;

    // Opens or creates the file: WAL, busy time-out, schema created or migrated (a backup
    // "NAME.vN.bak" first). False with Problem() naming the cause (a folder, no permission,
    // not a database, a newer schema than this program knows, locking that fails).
    [[nodiscard]] bool Open(const std::string& path);
    // Closes the file; a run still open stays "Running" in it (a crash looks the same).
    void Close();
    bool IsOpen() const;
    const std::string& Path() const;
    // The last failure: the store's path and the cause, as one line.
    const std::string& Problem() const;

    // Starts a run: its station found or made, the run and its channels written. Fills run.Uuid
    // when empty. One run at a time per object.
    [[nodiscard]] bool BeginRun(StoreRun& run, const std::vector<StoreChannel>& channels);
    // Appends one recorded row (or a gap row) of the current run in one transaction: when it
    // returns true the row is in the file, when false (a full disk...) nothing of it is.
    [[nodiscard]] bool AppendRow(const StoreRow& row);
    // Appends several rows in one transaction (importing result files): all or none.
    [[nodiscard]] bool AppendRows(const std::vector<StoreRow>& rows);
    // Keeps an alarm of the current run, in a transaction of its own.
    [[nodiscard]] bool AppendAlarm(const StoreAlarm& alarm);
    // Ends the current run: its end time, how it ended and the cause (empty when none).
    [[nodiscard]] bool EndRun(RunEnd how, const std::string& cause);
    // The id of the current run in the file (0 when none), for the store's own queries.
    int64_t RunId() const;

    // How many times this serial has been measured in this lot (for the retest question);
    // -1 when the store cannot be read (Problem() says why).
    [[nodiscard]] int TimesMeasured(const std::string& lot, const std::string& serial);

    sqlite3* Handle(); // for store_queries / store_import (same library)

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_path;
    std::string m_problem;

    bool Fail(const std::string& cause);
    bool FailSql(const char* what);
    // A run is begun in the open file; false, with the problem, otherwise.
    [[nodiscard]] bool RunOpen();
    bool OpenConnection(std::string& cause);
    bool OpenSchema(std::string& cause, bool& busy);
    bool InsertRow(const StoreRow& row);
    bool WriteRows(const StoreRow* rows, size_t count);
};

inline constexpr int kStoreSchemaVersion = 5; // version 1 is the fixture kept in tests/store

// The station's store in the data folder: DATA/results.sqlite.
std::string DefaultStorePath(const std::string& dataFolder);

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "store/line_queries.h"
#include "store/result_store.h"

// What every "db" subcommand shares: the store it works on, and the output of its listings.

struct DbOptions {
    std::string Store; // --store FILE; empty: the station's
    std::string Config; // --config FILE; empty: the application's
    std::string Server; // --server CONNINFO: ask the line's server instead of the store
    bool Csv = false;
};

// Where a listing's answers come from: the station's store, or the line's server.
struct DbBackend {
    CResultStore Store;
    std::unique_ptr<IRunQueries> Queries;
};

// Adds --store and --config to a db subcommand.
void AddStoreOptions(CLI::App& sub, DbOptions& options);
// Adds --csv to a db subcommand that lists.
void AddCsvOption(CLI::App& sub, DbOptions& options);
// Adds --server to a db subcommand that the line's server answers too.
void AddServerOption(CLI::App& sub, DbOptions& options);

// The store file the options name: --store, else the configuration's [STORE] Path=, else the
// station's in the data folder.
[[nodiscard]] std::string StoreFileOf(const DbOptions& options);

// Opens the store to answer questions. A file that does not exist is not created; a damaged one is
// named with its cause. kExitOk, or the exit status to return (the reason is on stderr).
[[nodiscard]] int OpenStore(const DbOptions& options, CResultStore& store, bool create = false);

// Opens what the options name, the server or the store, to answer questions. kExitOk, or the
// exit status to return (the reason is on stderr; a server's connection string is never shown).
[[nodiscard]] int OpenBackend(const DbOptions& options, DbBackend& backend);

// A listing: a header and rows, printed as aligned columns or as CSV.
void PrintListing(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows, bool csv);

// "YYYY-MM-DD hh:mm:ss.mmm" of a stored time on the station's clock at the run's start.
[[nodiscard]] std::string StationTime(int64_t utcMs, int32_t utcOffsetMin, bool millis = false);
// "+01:00" of an offset in minutes.
[[nodiscard]] std::string OffsetText(int32_t utcOffsetMin);
// "12.5%" of passed and failed; "-" with nothing judged. The CSV form is the bare number.
[[nodiscard]] std::string YieldText(int64_t passed, int64_t failed, bool csv);

// Exit status and message for a run that cannot be found (unknown, ambiguous, or a failed lookup).
[[nodiscard]] int ReportRunLookup(int lookup, const std::string& run, const std::string& problem);

// Registers the subcommands of "db" that live in other files.
void AddDbExport(CLI::App& db, std::vector<std::pair<CLI::App*, std::function<int()>>>& runners);
void AddDbImport(CLI::App& db, std::vector<std::pair<CLI::App*, std::function<int()>>>& runners);
void AddDbCheck(CLI::App& db, std::vector<std::pair<CLI::App*, std::function<int()>>>& runners);
void AddDbServer(CLI::App& db, std::vector<std::pair<CLI::App*, std::function<int()>>>& runners);

inline constexpr const char* kNoStore = "There is no results store at %s.";
inline constexpr const char* kUnknownRun = "There is no run %s in the store.";
inline constexpr const char* kAmbiguousRun = "%s names more than one run; give more of its UUID.";

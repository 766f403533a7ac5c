#pragma once

// A run's alarms on their way to the line server. They go with the run's end, in the batch that
// sends it: by then the run has raised every alarm it will, so nothing of a run still running is
// left behind half sent. Each is keyed on the server by the run's UUID and the alarm's id in the
// station's store, so that a batch sent twice stores them once.
#include <cstdint>
#include <string>

struct sqlite3;
class CServerConnection;

// Appends the alarms of the store's run `runId` (UUID `uuid`) as lines of COPY's text format.
[[nodiscard]] bool ReadRunAlarms(sqlite3* db, int64_t runId, const std::string& uuid, std::string& lines);

// Inserts what ReadRunAlarms read, inside the caller's transaction. A server whose schema has no
// alarms yet, or a station role that may not insert them (its GRANTs made before they existed), is
// left without them: the run's rows go on, and the alarms stay in the station's store.
[[nodiscard]] bool SendRunAlarms(CServerConnection& server, const std::string& lines);

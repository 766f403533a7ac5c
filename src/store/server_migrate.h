#pragma once

// Creating or upgrading the line server's schema (`vx6207-cli db init --server`).
#include <string>

class CServerConnection;

// Brings the server's database to kServerSchemaVersion in one transaction, under an advisory lock
// so that two stations initialising at once do one after the other. Refuses a newer version. Sets
// `from` to the version found (0: an empty database). False with the cause.
[[nodiscard]] bool InitServerSchema(CServerConnection& server, int& from, std::string& cause);

// The cause given for a server database of a newer schema than this program knows.
std::string NewerServerSchemaCause(int version);

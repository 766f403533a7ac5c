// Writes the version-1 store kept in this folder (store_v1.sqlite), from the version-1 schema
// the store keeps for its migration: make_store_fixture FILE. Run by hand when the fixture is
// made anew; the tests read the file in the tree.
#include <cstdio>
#include <sqlite3.h>
#include <string>

#include "store/store_schema.h"

namespace {

// Two runs on one station: a MUX scan of three channels with an overflow, a gap row of a
// reconnection and a failing row, and a front-terminal run that was stopped.
const char* const kContent = R"sql(
INSERT INTO station(id, name) VALUES(1, 'LINE-2-ST-4');
INSERT INTO run VALUES(1, '0b7e4b4e-8f0e-4c2a-9d55-3c1f6f2d7a10', 1, 1765700000000, 60, 1765700060000,
    'VX6207App', '0.1.0', 'VX,VX6207A2,123456,1.02', 'VX6207A2', '123456', 'LAN', '192.168.0.10:7000',
    'INTERVAL', 1.0, 3, 'SCAN', 'results/scan.csv', '[MEAS]' || char(13,10) || 'Range=3', 'first note', 1, NULL);
INSERT INTO run VALUES(2, 'a3f1c2d4-1111-4a2b-8c3d-5e6f7a8b9c0d', 1, 1765703600000, 60, 1765703610000,
    'VX6207App', '0.1.0', 'VX,VX6207A2,123456,1.02', 'VX6207A2', '123456', 'RS-232C', '/dev/ttyUSB0',
    'KEY', 0.0, 0, 'FRONT', 'results/front.csv', NULL, NULL, 2, NULL);
INSERT INTO run_channel VALUES(1, 1, 'R1', 'ohm', '1.1', '0.9', '1.0');
INSERT INTO run_channel VALUES(1, 2, 'R2', 'ohm', '2.2', '1.8', '2.0');
INSERT INTO run_channel VALUES(1, 3, 'R3', 'mohm', '10', '5', NULL);
INSERT INTO row VALUES(1, 1, 1, 1765700001000, 'PASS', 0);
INSERT INTO row VALUES(2, 1, 0, 1765700002500, NULL, 1);
INSERT INTO row VALUES(3, 1, 2, 1765700004000, 'FAIL', 0);
INSERT INTO row VALUES(4, 2, 1, 1765703605123, NULL, 0);
INSERT INTO reading VALUES(1, 1, '+1.00012E+00', 1.00012, 'IN', 'PASS');
INSERT INTO reading VALUES(1, 2, '+2.00100E+00', 2.001, 'IN', 'PASS');
INSERT INTO reading VALUES(1, 3, '+7.5000E-03', 0.0075, 'IN', 'PASS');
INSERT INTO reading VALUES(3, 1, '+1.20000E+00', 1.2, 'HI', 'FAIL');
INSERT INTO reading VALUES(3, 2, '+OVER', NULL, 'HI', 'FAIL');
INSERT INTO reading VALUES(3, 3, '+4.9000E-03', 0.0049, 'LO', 'FAIL');
INSERT INTO reading VALUES(4, 0, '+0.99870E+00', 0.9987, '', '');
PRAGMA user_version=1;
)sql";

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_store_fixture FILE\n");
        return 2;
    }
    sqlite3* db = nullptr;
    char* error = nullptr;
    const bool made = sqlite3_open(argv[1], &db) == SQLITE_OK
        && sqlite3_exec(db, kStoreSchemaVersion1, nullptr, nullptr, &error) == SQLITE_OK
        && sqlite3_exec(db, kContent, nullptr, nullptr, &error) == SQLITE_OK;
    if (!made)
        std::fprintf(stderr, "make_store_fixture: %s\n", error != nullptr ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    sqlite3_close(db);
    return made ? 0 : 1;
}

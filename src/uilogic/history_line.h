#pragma once

#include <string>
#include <vector>

#include "store/line_queries.h"
#include "uilogic/history_logic.h"

// History's runs of the whole line: the server that the stations forward to, asked the questions
// the station's store answers, with the same filters and the same texts. A run's id is the
// server queries' own (its UUID kept by them).
class CLineHistory final : public IHistorySource {
public:
    // Connects; false with Problem() (a password in the string is refused, never shown).
    [[nodiscard]] bool Open(const std::string& conninfo);

    [[nodiscard]] bool ListRuns(const HistoryFilter& filter, std::vector<HistoryRun>& runs) override;
    [[nodiscard]] bool FindSerial(const std::string& serial, std::vector<HistoryMeasurement>& found) override;
    [[nodiscard]] bool ReadRun(int64_t runId, CLiveViewModel& model, ResultShown& shown,
        const ResultRunObserver& observer, std::string& setup) override;
    [[nodiscard]] const std::string& Problem() const override { return m_problem; }
    [[nodiscard]] std::string Name() const override { return m_name; }

private:
    bool Fail(const std::string& what);

    CServerQueries m_queries;
    std::string m_name;
    std::string m_problem;
};

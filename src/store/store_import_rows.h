#pragma once

// What an import's reading thread hands its writing thread: blocks of rows in the store's terms,
// through a queue of a few blocks that go round and round. The blocks' strings keep their room
// from one use to the next, so reading a million rows allocates next to nothing, and the queue's
// few blocks keep memory flat whatever the file's length.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "recording/result_reader.h"

struct ImportReading {
    uint32_t Row = 0; // the index of its row in the block
    int32_t Position = 0; // its place in the row; the run's layout names its channel
    std::string ValueText;
    double Value = std::numeric_limits<double>::quiet_NaN();
    int32_t Comparator = 0; // an index into the import's texts; 0: none
    int32_t Judge = 0;
};

struct ImportRow {
    int32_t Number = 0; // 0 for a gap row
    int64_t TimeMs = 0;
    bool Gap = false;
    int32_t Total = 0; // an index into the import's texts; 0: none
    std::string Temperature; // as the file holds it, with a decimal point; empty when none
};

struct ImportBlock {
    // The rows begin a run of the file: its layout and start, its first row's UTC time.
    bool StartsRun = false;
    ResultRun Run;
    int64_t FirstMs = 0;
    int32_t UtcOffsetMin = 0;
    size_t RowCount = 0; // rows used (the vector keeps the rest for the next use)
    std::vector<ImportRow> Rows;
    size_t ReadingCount = 0;
    std::vector<ImportReading> Readings;
    // Texts met for the first time in these rows, numbered on from those of the blocks before.
    std::vector<std::string> NewTexts;

    void Clear()
    {
        StartsRun = false;
        RowCount = 0;
        ReadingCount = 0;
        NewTexts.clear();
    }
    ImportRow& NextRow()
    {
        if (RowCount == Rows.size())
            Rows.emplace_back();
        return Rows[RowCount++];
    }
    ImportReading& NextReading()
    {
        if (ReadingCount == Readings.size())
            Readings.emplace_back();
        return Readings[ReadingCount++];
    }
};

// A number as the store keeps a value text: blanks around it ignored, a leading plus sign allowed,
// the whole text a finite number in the C locale's notation; NaN otherwise (an overflow, "LINK LOST").
[[nodiscard]] double ImportValueOf(std::string_view text);

// The blocks in flight between the two threads. Either side may end it: the reader when the file
// is read (Finish), the writer when the store refuses (Close), which wakes a reader waiting.
class CImportQueue {
public:
    explicit CImportQueue(size_t blocks);

    // Reading side: an empty block to fill (nullptr once closed), a filled one handed over.
    [[nodiscard]] ImportBlock* TakeEmpty();
    void PushFull(ImportBlock* block);
    void Finish();

    // Writing side: the next filled block (nullptr once finished and every block taken), a block
    // handed back when written.
    [[nodiscard]] ImportBlock* TakeFull();
    void GiveBack(ImportBlock* block);
    void Close();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<ImportBlock>> m_blocks;
    std::deque<ImportBlock*> m_empty;
    std::deque<ImportBlock*> m_full;
    bool m_finished = false;
    bool m_closed = false;
};

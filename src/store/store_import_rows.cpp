/*
 * Turns value texts into numbers, and passes a fixed set of row blocks between an import's reading
 * thread and its writing thread. The reader takes an empty block, fills it, pushes it full, and
 * calls Finish at the end of the file. The writer takes full blocks and gives each back once
 * written, or calls Close to stop both sides. One mutex and one condition variable guard both
 * block lists and the two flags, and every change wakes all waiters.
 */
#include "store/store_import_rows.h"

#include <charconv>
#include <cmath>

double ImportValueOf(std::string_view text)
{
    constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return kNoNumber;
    // Surrounding blanks are cut: "  +12.5 " becomes "+12.5".
    text = text.substr(first, text.find_last_not_of(' ') + 1 - first);
    // from_chars takes no plus sign, which the instrument puts before every positive value.
    if (text.front() == '+') {
        text.remove_prefix(1);
        // A second sign is refused, so "++1" and "+-1" are NaN. Without this, from_chars would
        // read "+-1" as -1.
        if (text.empty() || text.front() == '+' || text.front() == '-')
            return kNoNumber;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing text ("12.5V") and infinities also count as no number.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return kNoNumber;
    return value;
}

CImportQueue::CImportQueue(size_t blocks)
{
    for (size_t i = 0; i < blocks; ++i) {
        m_blocks.push_back(std::make_unique<ImportBlock>());
        // Every block starts empty; the unique_ptrs own them for the queue's life, and the deques
        // hold only pointers.
        m_empty.push_back(m_blocks.back().get());
    }
}

ImportBlock* CImportQueue::TakeEmpty()
{
    std::unique_lock lock(m_mutex);
    // Blocks until the writer gives one back, so the reader never runs more than the queue's block
    // count ahead.
    m_changed.wait(lock, [this] { return m_closed || !m_empty.empty(); });
    if (m_closed)
        return nullptr;
    ImportBlock* block = m_empty.front();
    m_empty.pop_front();
    // Clear resets only the counts, so the vectors keep their strings' capacity for reuse.
    block->Clear();
    return block;
}

void CImportQueue::PushFull(ImportBlock* block)
{
    {
        const std::lock_guard lock(m_mutex);
        (m_closed ? m_empty : m_full).push_back(block);
    }
    m_changed.notify_all();
}

void CImportQueue::Finish()
{
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_changed.notify_all();
}

ImportBlock* CImportQueue::TakeFull()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_closed || m_finished || !m_full.empty(); });
    // After Finish, the full blocks still waiting are handed out first; nullptr comes once none
    // remain, or at once when closed.
    if (m_closed || m_full.empty())
        return nullptr;
    ImportBlock* block = m_full.front();
    m_full.pop_front();
    return block;
}

void CImportQueue::GiveBack(ImportBlock* block)
{
    {
        const std::lock_guard lock(m_mutex);
        m_empty.push_back(block);
    }
    m_changed.notify_all();
}

void CImportQueue::Close()
{
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
}

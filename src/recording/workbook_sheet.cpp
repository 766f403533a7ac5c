// Reading a worksheet's rows. Parsing the XML is most of the time a long workbook takes to open,
// and one sheet is one stream, so the stream is cut after a row's end tag into segments that
// parsers on other threads read side by side, each started inside the elements that were open at
// the cut. The rows reach the caller in order, on its own thread. What a cut could misread
// (comments, sections, declarations inside the sheet) sends the rest to the one parser that has
// read the sheet from its start.
#include "recording/workbook_reader.h"

#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <zip.h>

#include "base/numeric_locale.h"
#include "recording/workbook_sheet_parser.h"
#include "recording/workbook_xml.h"

using namespace workbook_sheet;
using namespace workbook_xml;

namespace {

// Past this without a row's end the sheet is not cut any more (one enormous row, or no rows).
constexpr size_t kLongestSegment = size_t { 64 } << 20;

// A stretch of a sheet cut after a row's end tag, and what a worker's parser took from it.
struct CSegment {
    CSegment() = default;
    ~CSegment()
    {
        if (Parser != nullptr)
            XML_ParserFree(Parser);
    }
    CSegment(const CSegment&) = delete;
    CSegment& operator=(const CSegment&) = delete;

    std::string Xml;
    bool Last = false;
    XML_Parser Parser = nullptr; // kept from segment to segment, with its buffer
    std::optional<CSheetParser> Handler;
    SheetBatch Batch;
    // The parse did not end between two rows where it began (a row inside a row ends there): the
    // cut was no boundary, and this segment and the ones after it go to the parser of the whole.
    bool Miscut = false;

    // Whether a worker has parsed it: set by the worker, waited for by the thread that takes it
    // back. Only with the pool's mutex held, which the lock proves, so that the taker's wait can
    // never miss the change.
    void SetDone(bool done, const std::lock_guard<std::mutex>& /*held*/) { m_done = done; }
    [[nodiscard]] bool IsDone(const std::unique_lock<std::mutex>& /*held*/) const { return m_done; }

private:
    bool m_done = false;
};

// Worker threads that parse segments in the order they are queued; the segments are taken back in
// the same order. Only the thread that made the pool queues and takes back.
class CParsePool {
public:
    CParsePool(const CWorkbookReader& reader, std::string prime, size_t depth, unsigned workers)
        : m_reader(reader)
        , m_prime(std::move(prime))
        , m_depth(depth)
    {
        try {
            for (unsigned i = 0; i < workers; ++i)
                m_threads.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // Fewer threads than asked for; with none at all the caller parses alone.
        }
    }
    ~CParsePool() { Stop(); }
    CParsePool(const CParsePool&) = delete;
    CParsePool& operator=(const CParsePool&) = delete;

    bool Started() const { return !m_threads.empty(); }
    bool Full() const { return m_queue.size() >= 2 * m_threads.size() + 1; }

    std::unique_ptr<CSegment> Spare()
    {
        if (m_spare.empty())
            return std::make_unique<CSegment>();
        std::unique_ptr<CSegment> segment = std::move(m_spare.back());
        m_spare.pop_back();
        return segment;
    }
    void Push(std::unique_ptr<CSegment> segment)
    {
        segment->Batch.Clear();
        segment->Miscut = false;
        {
            const std::lock_guard lock(m_mutex);
            segment->SetDone(false, lock);
            m_queue.push_back(std::move(segment));
        }
        m_work.notify_one();
    }
    // The oldest segment once it is parsed; null when none is queued.
    CSegment* Front()
    {
        std::unique_lock lock(m_mutex);
        if (m_queue.empty())
            return nullptr;
        CSegment* front = m_queue.front().get();
        m_done.wait(lock, [front, &lock] { return front->IsDone(lock); });
        return front;
    }
    void PopFront()
    {
        const std::lock_guard lock(m_mutex);
        m_spare.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
        --m_claimed;
    }
    // Stops the workers and hands back the segments still queued, in order.
    std::deque<std::unique_ptr<CSegment>> Stop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_work.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
        m_threads.clear();
        return std::move(m_queue);
    }

private:
    void Work()
    {
        for (;;) {
            CSegment* segment = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_work.wait(lock, [this] { return m_closing || m_claimed < m_queue.size(); });
                if (m_closing)
                    return;
                segment = m_queue[m_claimed++].get();
            }
            Parse(*segment);
            {
                const std::lock_guard lock(m_mutex);
                segment->SetDone(true, lock);
            }
            m_done.notify_all();
        }
    }
    // Starts the segment's parser inside the open elements and parses the segment.
    void Parse(CSegment& segment) const
    {
        if (segment.Parser == nullptr)
            segment.Parser = XML_ParserCreate(nullptr);
        else if (XML_ParserReset(segment.Parser, nullptr) != XML_TRUE)
            segment.Parser = nullptr; // cannot happen after a parse has ended; parsed alone below
        if (segment.Parser == nullptr) {
            segment.Miscut = true;
            return;
        }
        segment.Handler.emplace(m_reader, segment.Batch);
        Attach(segment.Parser, *segment.Handler);
        const auto parse = [&segment](const std::string& xml, bool last) {
            return XML_Parse(segment.Parser, xml.data(), static_cast<int>(xml.size()), last ? XML_TRUE : XML_FALSE)
                == XML_STATUS_OK;
        };
        const bool parsed = parse(m_prime, false) && parse(segment.Xml, segment.Last);
        const CSheetParser& handler = *segment.Handler;
        if (handler.Stop)
            return; // a refusal: its problem follows the rows before it
        segment.Batch.Broken = !parsed;
        segment.Miscut = parsed && !segment.Last && !handler.BetweenRows(m_depth);
    }

    const CWorkbookReader& m_reader;
    const std::string m_prime; // starts a worker's parser inside the open elements
    const size_t m_depth;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::deque<std::unique_ptr<CSegment>> m_queue;
    size_t m_claimed = 0; // the first m_claimed segments of the queue are with a worker or parsed
    bool m_closing = false;
    std::vector<std::unique_ptr<CSegment>> m_spare;
    std::vector<std::thread> m_threads;
};

} // namespace

// One reading of one sheet: the stream, the parser that reads it from its start, the pool.
class CSheetReading {
public:
    CSheetReading(CWorkbookReader& reader, zip_file_t* file, const CWorkbookReader::RowHandler& onRow)
        : m_reader(reader)
        , m_file(file)
        , m_onRow(onRow)
        , m_handler(reader, m_batch)
    {
    }
    ~CSheetReading()
    {
        m_pool.reset(); // its workers stop before the parser of the whole goes
        if (m_parser != nullptr)
            XML_ParserFree(m_parser);
    }
    CSheetReading(const CSheetReading&) = delete;
    CSheetReading& operator=(const CSheetReading&) = delete;

    [[nodiscard]] bool Read();

private:
    [[nodiscard]] bool Next(std::string& xml, bool cutAtRows);
    [[nodiscard]] bool ParseAlone(const std::string& xml, bool last);
    [[nodiscard]] bool Deliver(SheetBatch& batch);
    [[nodiscard]] bool DeliverFront();
    [[nodiscard]] bool Drain();
    void StartPool(const std::string& head);

    CWorkbookReader& m_reader;
    zip_file_t* m_file;
    const CWorkbookReader::RowHandler& m_onRow;
    SheetBatch m_batch;
    CSheetParser m_handler;
    XML_Parser m_parser = nullptr;
    std::unique_ptr<CParsePool> m_pool;
    std::string m_carry;
    int m_lastRow = 0;
    bool m_last = false;
    bool m_stopped = false;
};

// The next stretch of the sheet, cut after its last row's end when `cutAtRows` (one that holds no
// row's end is cut nowhere once it is long). False when the archive cannot be read.
bool CSheetReading::Next(std::string& xml, bool cutAtRows)
{
    xml.swap(m_carry);
    m_carry.clear();
    const size_t segment = m_reader.m_segmentBytes;
    for (;;) {
        const size_t had = xml.size();
        xml.resize(had + segment);
        const zip_int64_t n = zip_fread(m_file, xml.data() + had, segment);
        xml.resize(had + static_cast<size_t>(std::max<zip_int64_t>(n, 0)));
        if (n < 0)
            return false;
        m_last = n == 0;
        if (m_last || !cutAtRows)
            return true;
        if (xml.size() >= segment) {
            const size_t cut = AfterLastRowEnd(xml);
            if (cut > 0) {
                m_carry.assign(xml, cut, std::string::npos);
                xml.resize(cut);
                return true;
            }
            if (xml.size() >= kLongestSegment)
                return true;
        }
    }
}

bool CSheetReading::Deliver(SheetBatch& batch)
{
    const std::span<const WorkbookCell> cells(batch.Cells);
    for (const SheetBatch::Row& row : batch.Rows) {
        m_lastRow = row.Number != kUnnumbered ? row.Number : m_lastRow + 1;
        if (row.End > row.Begin && !m_onRow(m_lastRow, cells.subspan(row.Begin, row.End - row.Begin))) {
            m_stopped = true;
            return false;
        }
    }
    if (!batch.Problem.empty()) {
        m_reader.m_problem = batch.Problem;
        m_stopped = true;
        return false;
    }
    return !batch.Broken;
}

// Hands on the oldest segment's rows. From a segment that was cut wrong on, the parser of the
// whole reads every queued segment itself, and the pool closes.
bool CSheetReading::DeliverFront()
{
    CSegment* front = m_pool->Front();
    if (!front->Miscut) {
        const bool going = Deliver(front->Batch);
        m_pool->PopFront();
        return going;
    }
    std::deque<std::unique_ptr<CSegment>> queued = m_pool->Stop();
    m_pool.reset();
    for (const std::unique_ptr<CSegment>& segment : queued) {
        if (!ParseAlone(segment->Xml, segment->Last))
            return false;
    }
    return true;
}

// Hands the pool's segments on in order and closes the pool.
bool CSheetReading::Drain()
{
    bool going = true;
    while (going && m_pool != nullptr && m_pool->Front() != nullptr)
        going = DeliverFront();
    m_pool.reset();
    return going;
}

// Gives `xml` to the parser that has read everything before it and hands its rows on.
bool CSheetReading::ParseAlone(const std::string& xml, bool last)
{
    const bool parsed
        = XML_Parse(m_parser, xml.data(), static_cast<int>(xml.size()), last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
    m_batch.Broken = !parsed && !m_handler.Stop;
    const bool going = Deliver(m_batch);
    // The row being read stays; its cells so far move to the front.
    const size_t open = m_handler.InRow() ? m_batch.OpenRowBegin : m_batch.Cells.size();
    m_batch.Cells.erase(m_batch.Cells.begin(), m_batch.Cells.begin() + static_cast<std::ptrdiff_t>(open));
    m_batch.Rows.clear();
    m_batch.OpenRowBegin = 0;
    return going;
}

void CSheetReading::StartPool(const std::string& head)
{
    // The workers read with the sheet's own declaration (its encoding) inside the open elements.
    const size_t declaration = head.find("<?xml") <= 3 ? head.find("?>") : std::string::npos;
    const std::string prime = declaration != std::string::npos ? head.substr(0, declaration + 2) : std::string();
    if (m_reader.m_workers == 0 || m_last || m_handler.InRow() || HoldsOtherMarkup(head.substr(prime.size())))
        return;
    m_pool
        = std::make_unique<CParsePool>(m_reader, prime + m_handler.OpenTags(), m_handler.Depth(), m_reader.m_workers);
    if (!m_pool->Started())
        m_pool.reset();
}

bool CSheetReading::Read()
{
    m_parser = NewParser(m_handler);
    std::string head;
    if (m_parser == nullptr || !Next(head, m_reader.m_workers > 0))
        return false;
    if (!ParseAlone(head, m_last) || m_last)
        return !m_stopped && !m_batch.Broken;
    StartPool(head);
    std::string alone;
    while (!m_last) {
        if (m_pool == nullptr) {
            if (!Next(alone, false) || !ParseAlone(alone, m_last))
                return false;
            continue;
        }
        std::unique_ptr<CSegment> segment = m_pool->Spare();
        if (!Next(segment->Xml, true)) {
            (void)Drain(); // the rows before the unreadable stretch still count; the read fails either way
            return false;
        }
        const bool cut = m_last || AfterLastRowEnd(segment->Xml) == segment->Xml.size();
        if (!cut || HoldsOtherMarkup(segment->Xml)) {
            // From here on the parser that has read the sheet from its start reads the rest alone.
            if (!Drain() || !ParseAlone(segment->Xml, m_last))
                return false;
            continue;
        }
        segment->Last = m_last;
        if (m_pool->Full() && !DeliverFront())
            return false; // the pool's destructor leaves what it still holds unread
        if (m_pool != nullptr)
            m_pool->Push(std::move(segment));
        else if (!ParseAlone(segment->Xml, m_last))
            return false;
    }
    return Drain() && !m_stopped;
}

CWorkbookReader::CWorkbookReader()
{
    const unsigned processors = std::thread::hardware_concurrency();
    m_workers = processors > 1 ? std::min(processors, 4U) : 0;
}

void CWorkbookReader::SetParallel(unsigned workers, size_t segmentBytes)
{
    m_workers = workers;
    m_segmentBytes = std::max<size_t>(segmentBytes, 16);
}

bool CWorkbookReader::ReadRows(size_t sheet, const RowHandler& onRow)
{
    // Without its shared strings a text cell would read as empty: nothing is handed on then.
    if (sheet >= m_sheets.size() || m_stringsRefused)
        return false;
    zip_file_t* file = zip_fopen(m_archive, m_sheets[sheet].Part.c_str(), 0);
    if (file == nullptr)
        return false;
    bool read = false;
    {
        CSheetReading reading(*this, file, onRow);
        read = reading.Read();
    }
    zip_fclose(file);
    return read;
}

// The acquisition's side of the station's results store: the run described when it starts, each
// row the recorder has taken handed on with the same texts, and how the run ended.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "acquisition/reply_processing.h" // kNoTotal
#include "base/numeric_locale.h"
#include "host/meas_controller.h"
#include "host/store_feed.h"
#include "link/instrument_link.h"

namespace {

const char* MethodText(CaptureMethod method)
{
    switch (method) {
    case CaptureMethod::Trigger:
        return "TRIGGER";
    case CaptureMethod::Interval:
        return "INTERVAL";
    case CaptureMethod::Key:
        break;
    }
    return "KEY";
}

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The path a later reader finds the file under, from whatever folder it runs in.
std::string AbsolutePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.generic_string();
}

} // namespace

bool CMeasController::OpenStore()
{
    m_store.reset();
    m_storeRunOpen = false;
    if (m_request.StorePath.empty())
        return true;
    m_store = std::make_unique<CResultStore>();
    if (!m_store->Open(m_request.StorePath)) {
        m_prompt.ShowMessage(std::string(kFailedToOpenFile) + "\n" + m_store->Problem());
        m_store.reset();
        return false;
    }
    // A capture killed before it could end its run left rows that may differ from its file.
    if (const std::string warning = UnendedRunWarning(*m_store, StationNameOf(m_config)); !warning.empty())
        m_prompt.ShowMessage(warning);
    StartForwarder();
    return true;
}

void CMeasController::StartForwarder()
{
    const std::string& conninfo = m_config.StoreServer;
    if (conninfo.empty() || conninfo == m_forwarderRefused)
        return;
    if (m_forwarder != nullptr && m_forwarder->Running() && m_forwarder->Conninfo() == conninfo
        && m_forwarder->StorePath() == m_request.StorePath)
        return;
    // The capture goes on without the server whatever happens here: the store keeps every row.
    if (m_forwarder == nullptr)
        m_forwarder = std::make_unique<CForwardThread>();
    std::string cause;
    if (!m_forwarder->Start(m_request.StorePath, conninfo, ForwardOptions {}, cause)) {
        m_forwarderRefused = conninfo;
        m_prompt.ShowMessage(FormatServerNotUsed(cause));
    }
}

ForwardStatus CMeasController::ServerStatus() const
{
    return m_forwarder == nullptr ? ForwardStatus {} : m_forwarder->Status();
}

bool CMeasController::DrainServer(int64_t ms)
{
    return m_forwarder != nullptr && m_forwarder->Stop(ms);
}

std::vector<int32_t> CMeasController::RecordedChannels() const
{
    if (m_data.MuxOn == 0)
        return { 0 };
    if (m_data.MuxScan == 0)
        return { m_request.ChannelNo };
    std::vector<int32_t> channels;
    for (const uint32_t channel : WorkerChannels())
        channels.push_back(static_cast<int32_t>(channel));
    return channels;
}

bool CMeasController::BeginStoreRun()
{
    if (m_store == nullptr)
        return true;
    StoreRun run;
    const int64_t start = NowMs();
    run.StartMs = start;
    run.UtcOffsetMin = UtcOffsetMinutes(static_cast<std::time_t>(start / 1000));
    run.Station = StationNameOf(m_config);
    // "NAME VERSION", as the run's record beside the result file gives it.
    const size_t space = m_request.Program.rfind(' ');
    run.Program = space == std::string::npos ? m_request.Program : m_request.Program.substr(0, space);
    run.Version = space == std::string::npos ? std::string() : m_request.Program.substr(space + 1);
    run.Idn = m_idn;
    run.Model = m_model;
    run.InstrumentSerial = m_serial;
    for (const auto& [key, value] : RunKeys({}, m_link, m_config, static_cast<std::time_t>(start / 1000))) {
        if (key == "Interface")
            run.Interface = value;
        else if (key == "Address")
            run.Port = value + ":";
        else if (key == "Port")
            run.Port += value;
    }
    run.Method = MethodText(m_request.Method);
    run.IntervalSec = m_request.IntervalSec;
    run.Count = m_request.Count;
    run.Channel = m_data.MuxOn == 0 ? std::string("FRONT")
        : m_data.MuxScan != 0       ? std::string("SCAN")
                                    : FormatC("%d", static_cast<int>(m_request.ChannelNo));
    run.ResultPath = AbsolutePath(ResultPath());
    run.SetupText = m_snapshotTaken ? FileText(m_snapshot.SettingsPath) : std::string();
    run.Operator = m_request.Operator;
    run.Lot = m_request.Lot;
    run.PartNo = m_request.PartNo;
    run.Note = m_request.Note;
    // The limits are the instrument's as read at Start; without that read only the names are known.
    std::vector<StoreChannel> channels
        = StoreChannelsOf(m_snapshotTaken ? m_snapshot.Data : m_data, RecordedChannels());
    if (!m_snapshotTaken) {
        for (StoreChannel& channel : channels)
            channel = StoreChannel { channel.Channel, channel.Name, {}, {}, {}, {} };
    }
    if (!m_store->BeginRun(run, channels)) {
        m_prompt.ShowMessage(std::string(kFailedToOpenFile) + "\n" + m_store->Problem());
        return false;
    }
    m_storeRunOpen = true;
    return true;
}

bool CMeasController::StoreRecorded(int number)
{
    if (!m_storeRunOpen)
        return true;
    const bool scan = m_data.MuxOn != 0 && m_data.MuxScan != 0;
    RecordedRow recorded;
    recorded.Number = number + 1; // as the file numbers it
    recorded.TimeMs = m_recorder->StampMs();
    recorded.Serial = m_partSerial;
    if (!m_partSerial.empty())
        recorded.Retest = std::max(0, m_store->TimesMeasured(m_request.Lot, m_partSerial));
    recorded.Total = scan && m_totalText != kNoTotal ? m_totalText : std::string();
    // The recorder writes the temperature only where the row has its column.
    recorded.Temperature = m_config.SaveTemp != 0 ? m_temperatureText : std::string();
    recorded.Channels = RecordedChannels();
    return m_store->AppendRow(StoreRowOf(recorded, m_steps, m_data.MuxOn != 0));
}

bool CMeasController::StoreGap()
{
    return !m_storeRunOpen || m_store->AppendRow(StoreGapRowOf(m_recorder->StampMs()));
}

void CMeasController::ReportRefusedStoreRow()
{
    if (!m_measuring)
        return;
    m_measuring = false;
    m_endedWithError = true;
    m_saveFailureTold = true;
    TellFailure(std::string(kFailedToSaveData) + "\n" + m_store->Problem());
    if (StopRun())
        m_display.SetIdle(true, false);
}

void CMeasController::EndStoreRun(bool finished)
{
    if (!m_storeRunOpen)
        return;
    m_storeRunOpen = false;
    RunEnd how = m_endAs == RunEnd::Running ? RunEnd::Completed : m_endAs;
    if (m_endedWithError || !finished || !m_failCause.empty())
        how = RunEnd::Failed;
    // A store that refuses the end (a full disk) leaves the run as a killed capture does; the
    // next Start names it.
    // A run stopped by an alarm keeps the alarm as its cause.
    const std::string cause = how == RunEnd::Failed ? m_failCause
        : how == RunEnd::Stopped                    ? m_alarmStop
                                                    : std::string();
    (void)m_store->EndRun(how, cause);
    m_store.reset();
    if (m_forwarder != nullptr)
        m_forwarder->Notify(); // the run's end goes to the server now
}

void CMeasController::TellFailure(const std::string& text)
{
    if (m_failCause.empty())
        m_failCause = text;
    m_prompt.ShowMessage(text);
}

int CMeasController::TimesMeasured(const std::string& serial)
{
    if (!m_storeRunOpen || serial.empty())
        return 0;
    return m_store->TimesMeasured(m_request.Lot, serial);
}

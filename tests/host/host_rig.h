#pragma once

// An acquisition without a window against the in-process simulator: the controller, the headless
// message loop, a recording prompt and a display sink that keeps what was shown.

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "host/capture_session.h"
#include "host/headless_host.h"
#include "host/meas_controller.h"
#include "link/instrument_link.h"
#include "settings/meas_set_data.h"
#include "settings/model_info.h"
#include "sim/simulator.h"
#include "temp_folder.h"

class CRecordingSink final : public IDisplaySink {
public:
    void ShowValueTitle(const std::string& title) override { Titles.push_back(title); }
    void ShowValue(const std::string& value) override { Value = value; }
    void ShowComp(const std::string& judge, CompColour colour) override
    {
        Comp = judge;
        CompShown = colour;
    }
    void ShowTotal(const std::string& judge, TotalColour) override { Total = judge; }
    void ShowCurrentChannel(const std::string& name) override { CurrentChannel = name; }
    void ShowSerial(const std::string& serial) override { Serial = serial; }
    void SetStepRow(
        int row, const std::string& value, const std::string&, const std::string& judge, StepCellColour colour) override
    {
        StepRows.push_back(
            std::to_string(row) + ":" + value + ":" + judge + ":" + std::to_string(static_cast<int>(colour)));
    }
    void ScrollToStepRow(int row) override { Scrolled.push_back(row); }
    void SetIdle(bool idle, bool) override { Idle = idle; }
    void RowRecorded(int number, const StepArrays&, int, const std::string&, const std::string&) override
    {
        Recorded.push_back(number);
    }

    void ShowReconnecting(const std::string& text) override { Reconnecting.push_back(text); }
    void GapRecorded(double seconds) override { Gaps.push_back(seconds); }
    void ShowWaiting(const std::string& text) override { Waiting.push_back(text); }
    void ReadingDiscarded() override { ++Discarded; }

    std::vector<std::string> Titles;
    std::vector<std::string> Reconnecting; // the status texts, "" when the link came back
    std::vector<double> Gaps;
    std::vector<std::string> Waiting; // what a long wait was for, "" when it was over
    int Discarded = 0;
    std::string Value;
    std::string Comp;
    CompColour CompShown = CompColour::White;
    std::string Total;
    std::string CurrentChannel;
    std::string Serial;
    std::vector<std::string> StepRows;
    std::vector<int> Scrolled;
    bool Idle = true;
    std::vector<int> Recorded;
};

// The host as the worker's window, with a record of the kinds posted to it: a test that leaves
// the loop unserved waits here for what the worker has handed over.
class CPostWatch final : public INotifyWindow {
public:
    explicit CPostWatch(CHeadlessHost& host)
        : m_host(host)
    {
    }
    void Post(NotifyMessage message) override
    {
        const size_t kind = message.Payload.index();
        m_host.Post(std::move(message));
        {
            std::lock_guard lock(m_mutex);
            ++m_posted[kind];
        }
        m_changed.notify_all();
    }
    void Send(NotifyMessage message) override { m_host.Send(std::move(message)); }

    // True once a message of the kind has been posted; false when limitMs passed first.
    template <typename T> bool WaitForPosted(int limitMs = 10000)
    {
        const size_t kind = MeasPayload(T {}).index();
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return m_posted[kind] > 0; });
    }

private:
    CHeadlessHost& m_host;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<size_t, int> m_posted;
};

// How the rig reaches the simulator.
enum class RigLine { Tcp, Pty };

class CHostRig {
public:
    explicit CHostRig(SimOptions simOptions, bool startSimulator = true, RigLine line = RigLine::Tcp)
        : Folder(MakeFolder())
        , Sim(simOptions)
        , Config(Folder)
    {
        if (startSimulator)
            Started = line == RigLine::Tcp ? Sim.StartTcp(0) : Sim.StartPty();
        Link.Interface = InterfaceKind::Lan;
        Link.IpAddress = 0x7F000001;
        Link.TcpPort = startSimulator && line == RigLine::Tcp ? Sim.TcpPort() : 1; // port 1: nobody listens
        if (line == RigLine::Pty && Started) {
            Link.Interface = InterfaceKind::Com;
            Link.ComPort = Sim.PtyPath();
            Link.PortTable.PortNames = { Sim.PtyPath() };
        }
        // The simulator applies settings at once and answers in order: no pauses, short drains.
        Link.PausePercent = 0;
        Link.Channel().DrainSettleMs = 1;
        Config.ModelCode = ModelCodeOfName(simOptions.Model);
        Config.IFSelect = static_cast<int32_t>(Link.Interface);
        Config.SaveDate = 0;
        Config.SaveTime = 0;
        // The conditions kept beside the result file are tested on their own (the command line's
        // trace cases, the main window): these runs count the lines a run alone sends.
        Config.SaveSetup = 0;
        InitMeasSetData(Data, Config.ModelCode);
        Controller = std::make_unique<CMeasController>(Config, Data, Link, Prompt, Sink, Host, Window);
        Request.FilePath = Folder + "/results.csv";
        Request.IntervalSec = 0.0;
        Host.SetHandlers([this](const NotifyMessage& message) { Controller->HandleMessage(message); },
            [this](int id) { Controller->OnTimer(id); });
    }
    ~CHostRig()
    {
        if (Controller->WorkerExists()) {
            (void)Controller->Stop(); // teardown
            (void)RunUntilIdle(10000); // teardown
        }
        Controller.reset();
        std::error_code error;
        std::filesystem::remove_all(Folder, error);
    }

    // Serves the loop until the acquisition is over (or the time runs out).
    bool RunUntilIdle(int timeoutMs = 20000)
    {
        return Host.Pump([this] { return !Controller->WorkerExists(); }, timeoutMs);
    }
    bool RunUntilRows(size_t rows, int timeoutMs = 20000)
    {
        return Host.Pump([this, rows] { return Sink.Recorded.size() >= rows; }, timeoutMs);
    }

    std::vector<std::string> FileLines() const
    {
        std::ifstream file(Request.FilePath, std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(file, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    // The recorded rows of a file with one header row.
    std::vector<std::string> DataRows() const
    {
        std::vector<std::string> lines = FileLines();
        if (!lines.empty())
            lines.erase(lines.begin());
        return lines;
    }

    // Sets the instrument up from its own panel, as it were: one command over a link of its own.
    bool SendToInstrument(const std::string& command)
    {
        CInstrumentLink setup;
        setup.Interface = InterfaceKind::Lan;
        setup.IpAddress = 0x7F000001;
        setup.TcpPort = Sim.TcpPort();
        const bool sent = setup.Open() && setup.SendCommand(command);
        setup.Close();
        return sent;
    }

    size_t CountReceived(const std::string& line) const
    {
        size_t count = 0;
        for (const std::string& received : Sim.ReceivedLines())
            count += received == line ? 1 : 0;
        return count;
    }

    std::string Folder;
    CSimulator Sim;
    bool Started = false;
    CInstrumentLink Link;
    CSettingData Config;
    MeasSetData Data;
    CRecordingPrompt Prompt;
    CRecordingSink Sink;
    CHeadlessHost Host;
    CPostWatch Window { Host };
    std::unique_ptr<CMeasController> Controller;
    RunRequest Request; // what each test's Start asks for

private:
    static std::string MakeFolder() { return MakeTempFolder("vx-host"); }
};

// The fields of a recorded row (a trailing empty field is not returned).
inline std::vector<std::string> SplitFields(const std::string& row)
{
    std::vector<std::string> fields;
    std::stringstream stream(row);
    std::string field;
    while (std::getline(stream, field, ','))
        fields.push_back(field);
    return fields;
}

inline SimOptions MuxOptions(std::vector<int> channels, const std::string& scanMode, int select = 1)
{
    SimOptions options;
    options.Model = "VX6207-02";
    options.FrontCable = false;
    options.MuxChannels = std::move(channels);
    options.MuxScanMode = scanMode;
    options.MuxSelect = select;
    return options;
}

// The rig's parts driven through a session instead of the bare controller.
struct SessionRig {
    explicit SessionRig(SimOptions options)
        : Rig(std::move(options))
    {
        Rig.Host.SetHandlers([this](const NotifyMessage& message) { Session.HandleMessage(message); },
            [this](int id) { Session.OnTimer(id); });
    }
    ~SessionRig()
    {
        if (Session.Running()) {
            (void)Session.Stop(); // teardown
            (void)Rig.Host.Pump([this] { return !Session.Running(); }, 10000); // teardown
        }
    }
    bool RunUntilIdle()
    {
        return Rig.Host.Pump([this] { return !Session.Running(); }, 20000);
    }

    CHostRig Rig;
    CCaptureSession Session { Rig.Config, Rig.Data, Rig.Link, Rig.Prompt, Rig.Sink, Rig.Host, Rig.Window };
};

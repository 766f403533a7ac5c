#pragma once

// The main window against the in-process simulator, with every modal thing scripted: messages
// are recorded (a hook may act while one is "shown"), dialogs are answered by the test.

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>

#include "host/startup_settings.h"
#include "link/instrument_link.h"
#include "link/port_source.h"
#include "recording/save_file.h"
#include "settings/model_info.h"
#include "sim/simulator.h"
#include "ui/list_ctrl_ex.h"
#include "ui/vx_sample_dlg.h"

// One front-terminal run written as a capture writes it: a row per value ("HI" for a value above
// 1.1), and a gap row before the row `gapBefore` when it is one of them.
inline bool WriteFrontRun(
    const QString& folder, const std::string& path, const std::vector<const char*>& values, int gapBefore = -1)
{
    CSettingData config(folder.toStdString());
    config.SaveDate = config.SaveTime = config.SaveJudge = 1;
    CRecordingPrompt prompt;
    CSaveFileNorm recorder(config, 1, prompt);
    if (!recorder.Open(path))
        return false;
    StepArrays steps;
    for (int row = 0; row < static_cast<int>(values.size()); ++row) {
        steps.Values[0] = values[static_cast<size_t>(row)];
        steps.Comps[0] = std::stod(steps.Values[0]) > 1.1 ? "HI" : "IN";
        if (row == gapBefore && !recorder.RecordGap(std::time(nullptr), steps.Names))
            return false;
        if (!recorder.Record(row, steps.Values, steps.Comps, steps.Judges, steps.Names, "", ""))
            return false;
    }
    return recorder.Finish();
}

class CTestPrompt final : public IUserPrompt {
public:
    void ShowMessage(const std::string& text) override
    {
        Texts.push_back(text);
        if (WhileShown)
            WhileShown(text);
    }
    bool AskYesNo(const std::string& text) override
    {
        Texts.push_back(text);
        return Answer;
    }
    bool AskOkCancel(const std::string& text) override { return AskYesNo(text); }
    int Count(const std::string& text) const { return static_cast<int>(std::count(Texts.begin(), Texts.end(), text)); }
    // Messages whose first line is `text` (the second line gives the cause).
    int CountHeaded(const std::string& text) const
    {
        return static_cast<int>(std::count_if(Texts.begin(), Texts.end(),
            [&](const std::string& shown) { return shown.substr(0, shown.find('\n')) == text; }));
    }

    std::vector<std::string> Texts;
    std::function<void(const std::string&)> WhileShown;
    bool Answer = true;
};

class CScriptedRunner final : public IDialogRunner {
public:
    int Run(QDialog& dialog) override
    {
        ++Runs;
        return Answer ? Answer(dialog) : QDialog::Rejected;
    }
    bool ChooseResultFile(QWidget*, const QString&, QString& chosen) override
    {
        chosen = Chosen;
        return !Chosen.isEmpty();
    }
    bool ChooseFile(QWidget*, bool, const QString&, const QString&, const QString& start, QString& chosen) override
    {
        Starts << start;
        chosen = Chosen;
        return !Chosen.isEmpty();
    }
    std::function<int(QDialog&)> Answer;
    QString Chosen;
    QStringList Starts; // what each file dialog was opened with
    int Runs = 0;
};

// A radio button reacts on its indicator and caption only, so it is clicked near its left edge.
inline void ClickControl(QWidget* control)
{
    const bool radio = qobject_cast<QRadioButton*>(control) != nullptr;
    QTest::mouseClick(control, Qt::LeftButton, {}, radio ? QPoint(8, control->height() / 2) : QPoint());
}

// A MUX that scans channels 1..channels automatically, each 1 ohm within 0.5 to 1.5 ohm but
// `failing` at 2 ohm.
inline void ScriptMuxScan(SimOptions& sim, int channels, int failing)
{
    sim.FrontCable = false;
    sim.MuxChannels.clear();
    for (int channel = 1; channel <= channels; ++channel) {
        sim.MuxChannels.push_back(channel);
        sim.ChannelLimits[channel] = { 0.5, 1.5 };
    }
    sim.MuxScanMode = "AUTO";
    sim.MuxSelect = 1;
    sim.DefaultResistance = 1.0;
    sim.ChannelResistance[failing] = 2.0;
}

struct RigOptions {
    SimOptions Sim;
    int32_t Method = 0;
    bool MuxOnAtStart = false;
    std::function<void(CSettingData&)> Configure;
    // The ports the window lists; with KeepLinkSettings false the configuration's communication
    // settings (LAN to the simulator) are handed to the link as at a normal start.
    std::vector<PortInfo> Ports;
    bool KeepLinkSettings = true;
    // Files written into the rig's folder before the window opens; returns the command line.
    std::function<std::vector<std::string>(const std::string& folder)> Arguments;
};

class CWindowRig {
public:
    explicit CWindowRig(const RigOptions& options)
        : Sim(options.Sim)
        , Ports(options.Ports)
    {
        Started = Sim.StartTcp(0);
        Link.Interface = InterfaceKind::Lan;
        Link.IpAddress = 0x7F000001;
        Link.TcpPort = Sim.TcpPort();
        CSettingData config(Folder().toStdString());
        config.ModelCode = ModelCodeOfName(options.Sim.Model);
        config.SaveDate = 0;
        config.SaveTime = 0;
        config.SaveSetup = 0; // on where a test is about the conditions kept at Start
        config.FileDir = Folder().toStdString();
        config.LogType = options.Method;
        config.LogLimit = 3;
        config.IFSelect = static_cast<int32_t>(InterfaceKind::Lan);
        config.LanIPOctets = { 127, 0, 0, 1 };
        config.LanIPAddr = 0x7F000001;
        config.LanPort = Sim.TcpPort();
        if (options.Configure)
            options.Configure(config);
        Saved = config.Save(Prompt) && config.SaveWindowKeys(Prompt);
        if (options.MuxOnAtStart) {
            MeasSetData start;
            InitMeasSetData(start, config.ModelCode);
            start.ModelCode = config.ModelCode;
            start.MuxOn = 1;
            Saved = Saved && SaveStartupSettings(config, start, Prompt);
        }
        InitMeasSetData(Data, 0);
        Window = std::make_unique<CVxSampleDlg>(CSettingData(Folder().toStdString()), Data, Link, Prompt, Runner);
        MainWindowOptions open;
        open.KeepLinkSettings = options.KeepLinkSettings;
        if (options.Arguments)
            open.Arguments = options.Arguments(Folder().toStdString());
        Window->show();
        Window->activateWindow();
        Active = QTest::qWaitForWindowActive(Window.get());
        Window->Open(open, Ports);
    }
    ~CWindowRig()
    {
        if (Window != nullptr && Window->Controller().WorkerExists()) {
            Click(1007);
            (void)QTest::qWaitFor([this] { return !Window->Controller().WorkerExists(); }, 10000); // best effort
        }
        Window.reset();
    }

    QString Folder() const { return m_dir.path(); }
    template <typename T = QWidget> T* Control(int id) const { return static_cast<T*>(Window->Control(id)); }
    void Click(int id) { ClickControl(Control(id)); }
    void SetEdit(int id, const QString& text) { Control<QLineEdit>(id)->setText(text); }
    QString Text(int id) const { return Control<QLabel>(id)->text(); }
    bool WaitIdle(int ms = 20000)
    {
        return QTest::qWaitFor([this] { return !Window->Controller().WorkerExists(); }, ms);
    }

    std::vector<std::string> FileLines() const
    {
        std::ifstream file(Window->Request().FilePath, std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(file, line))
            lines.push_back(line.substr(0, line.find('\r')));
        return lines;
    }

    // Writes the window's look to the build folder for review.
    static void Shoot(QWidget& widget, const QString& name)
    {
        widget.grab().save(QDir::currentPath() + QLatin1Char('/') + name);
    }

private:
    QTemporaryDir m_dir;

public:
    CSimulator Sim;
    CFixedPortSource Ports;
    bool Started = false;
    bool Saved = false;
    bool Active = false;
    CInstrumentLink Link;
    MeasSetData Data;
    CTestPrompt Prompt;
    CScriptedRunner Runner;
    std::unique_ptr<CVxSampleDlg> Window;
};

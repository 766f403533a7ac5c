#pragma once

// The simulator in-process over loopback TCP and a link of the test's own connected to it.

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "commands/command_factory.h"
#include "commands/communicate_meas_data.h"
#include "settings/meas_set_data.h"
#include "settings/model_info.h"
#include "sim/simulator.h"

struct SModelCase {
    std::string Name;
    int32_t Code;
    bool Mux;
};

inline void PrintTo(const SModelCase& model, std::ostream* out)
{
    *out << model.Name;
}

// Every model of the model table.
inline const std::vector<SModelCase>& AllModels()
{
    static const std::vector<SModelCase> models = [] {
        std::vector<SModelCase> rows;
        for (const int32_t code : ModelCodes()) {
            if (code != kModelUnset)
                rows.push_back({ ModelNameOfCode(code), code, IsMuxModel(code) });
        }
        return rows;
    }();
    return models;
}

inline std::vector<SModelCase> MuxModels()
{
    std::vector<SModelCase> models;
    for (const SModelCase& model : AllModels()) {
        if (model.Mux)
            models.push_back(model);
    }
    return models;
}

inline SimOptions SimFor(const std::string& model)
{
    SimOptions options;
    options.Model = model;
    options.FrontCable = false; // the MUX may be selected
    return options;
}

struct SSimRig {
    explicit SSimRig(const SimOptions& options)
        : Sim(options)
    {
        Started = Sim.StartTcp(0);
        Link.Interface = InterfaceKind::Lan;
        Link.IpAddress = 0x7F000001;
        Link.TcpPort = Sim.TcpPort();
        // The simulator applies settings at once and answers in order: no pauses, short drains.
        Link.PausePercent = 0;
        Link.Channel().DrainSettleMs = 1;
    }
    explicit SSimRig(const std::string& model)
        : SSimRig(SimFor(model))
    {
    }

    // Runs the connect sequence on the record (which learns the model code) and forgets its lines.
    [[nodiscard]] bool Connect(MeasSetData& data)
    {
        auto init = CreateCommand(CommandNo::kInit, Link, Prompt, &data);
        const bool ok = init->SendSetting();
        (void)Lines(); // drained, not checked
        Sim.ClearReceivedLines();
        return ok;
    }

    [[nodiscard]] bool Send(int number, MeasSetData& data)
    {
        auto command = CreateCommand(number, Link, Prompt, &data);
        return command != nullptr && command->SendSetting();
    }
    [[nodiscard]] bool Read(int number, MeasSetData& data)
    {
        auto command = CreateCommand(number, Link, Prompt, &data);
        return command != nullptr && command->ReadSetting();
    }

    // What the simulator received, all of it: a question no command asks follows the test's lines
    // and, as the simulator answers in order, its answer means every line before it is recorded.
    // When the link cannot ask (the test closed it, the simulator hung up), a connection of the
    // rig's own asks: the simulator serves it once it has read all the earlier one sent.
    std::vector<std::string> Lines()
    {
        if (!Fence(Link)) {
            CInstrumentLink other;
            other.Interface = InterfaceKind::Lan;
            other.IpAddress = 0x7F000001;
            other.TcpPort = Sim.TcpPort();
            (void)(other.Open() && Fence(other)); // a fence: only the wait matters
        }
        std::vector<std::string> lines = Sim.ReceivedLines();
        lines.erase(std::remove(lines.begin(), lines.end(), kFence), lines.end());
        return lines;
    }

    CSimulator Sim;
    CInstrumentLink Link;
    CRecordingPrompt Prompt;
    bool Started = false;

private:
    static constexpr const char* kFence = ":SYSTem:ERRor:COUNt?";

    static bool Fence(CInstrumentLink& link)
    {
        bool timedOut = true;
        if (!link.IsOpen || !link.SendCommand(kFence))
            return false;
        const std::string reply = link.ReceiveReply(timedOut, 5000); // "0", or with its header when headers are on
        return !reply.empty() && reply.back() >= '0' && reply.back() <= '9';
    }
};

// Lines that begin with the prefix, in order.
inline std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    }
    return found;
}

/*
 * Reads and saves the instrument's named panels over a link. ReadPanelNames opens the link,
 * identifies the instrument, compares its model with the configured one and then asks for each
 * panel's name in turn. SavePanel opens the link and passes the work to SendPanelSave, which sends
 * the save command and then the name command. Every failure shows a message through the prompt and
 * closes the link. CheckPanelName checks a name locally and never touches the link.
 */
#include "host/panel_names.h"

#include <algorithm>

#include "base/numeric_locale.h"
#include "link/identification.h"
#include "link/instrument_link.h"
#include "settings/model_info.h"

namespace {

// The query form is this header, "? " and the panel number; the set form adds a comma and the
// quoted name.
constexpr const char* kPanelNameHeader = ":SYSTem:PANel:NAME";
constexpr const char* kPanelSaveHeader = ":SYSTem:PANel:SAVE";
constexpr const char* kFailedToCapture = "Failed to capture panel information.";
constexpr const char* kFailedToSave = "Failed to save panel information.";
// Each name query waits at most this long, and one timeout fails the whole read.
constexpr int kNameQueryTimeoutMs = 100;
constexpr size_t kMaxSentNameBytes = 19;

bool ReadRange(CInstrumentLink& link, int first, int last, PanelNames& panels)
{
    for (int number = first; number <= last; ++number) {
        // A closed link or a refused send stops the read early, and panels already read keep their
        // entries.
        if (!link.IsOpen || !link.SendCommand(FormatC("%s? %d", kPanelNameHeader, number)))
            return false;
        bool timedOut = false;
        std::string reply = link.ReceiveReply(timedOut, kNameQueryTimeoutMs);
        if (timedOut)
            return false;
        // Everything up to and including the first comma is dropped, then every double quote, so a
        // reply of 5,"ABC" leaves ABC.
        const size_t comma = reply.find(',');
        if (comma != std::string::npos)
            reply.erase(0, comma + 1);
        reply.erase(std::remove(reply.begin(), reply.end(), '"'), reply.end());
        // Panel numbers count from 1, so MUX panels 31-38 land at entries 30-37.
        const auto index = static_cast<size_t>(number - 1);
        panels.Used[index] = reply.empty() ? 0 : 1;
        panels.Names[index] = std::move(reply);
    }
    return true;
}

} // namespace

bool ReadPanelNames(CInstrumentLink& link, int32_t model, bool muxPanels, PanelNames& panels, IUserPrompt& prompt)
{
    if (!link.Open()) {
        prompt.ShowMessage(kFailedToCapture);
        return false;
    }
    // Closes the link before showing the message and returns false, so each check below can return
    // it directly.
    const auto fail = [&](const char* message) {
        link.Close();
        prompt.ShowMessage(message);
        return false;
    };
    std::string maker;
    std::string name;
    std::string serial;
    bool supported = false;
    // A model code of zero for the reported name means the instrument was not recognised.
    if (!Identify(link, maker, name, serial, supported) || ModelCodeOfName(name) == 0)
        return fail("VX620x is not connected.");
    if (ModelCodeOfName(name) != model)
        return fail("The model setting and the model of the connection destination are different.");
    if (muxPanels && !IsMuxModel(model))
        return fail("MUX is unsupported.");
    // The front panels are read first and the MUX panels only when asked for; a failure in either
    // range fails the whole read.
    if (!ReadRange(link, 1, kFrontPanels, panels)
        || (muxPanels && !ReadRange(link, kFrontPanels + 1, kAllPanels, panels)))
        return fail(kFailedToCapture);
    link.Close();
    return true;
}

bool SavePanel(CInstrumentLink& link, int panelNumber, const std::string& name, IUserPrompt& prompt)
{
    if (!link.Open()) {
        // Closed even though the open failed.
        link.Close();
        prompt.ShowMessage(kFailedToSave);
        return false;
    }
    const bool saved = SendPanelSave(link, panelNumber, name, prompt);
    link.Close();
    return saved;
}

bool SendPanelSave(CInstrumentLink& link, int panelNumber, const std::string& name, IUserPrompt& prompt)
{
    // substr counts bytes, so a 25-byte name sends its first 19 bytes and a shorter name is sent
    // whole.
    const std::string sent = name.substr(0, kMaxSentNameBytes);
    // The name command is sent only after the save command has gone through.
    if (!link.SendCommand(FormatC("%s %d", kPanelSaveHeader, panelNumber))
        || !link.SendCommand(FormatC("%s %d,\"%s\"", kPanelNameHeader, panelNumber, sent.c_str()))) {
        // A port left open after a failed send would refuse the next open.
        link.Close();
        prompt.ShowMessage(kFailedToSave);
        return false;
    }
    return true;
}

std::string CheckPanelName(const std::string& name)
{
    // Length is checked before the characters, so an over-long name gets the length message even
    // when it also holds refused characters.
    if (name.size() > 10)
        return "Enter no more than 10 characters.";
    for (const char c : name) {
        const bool allowed = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!allowed)
            return "Please use 0-9 or A-z.";
    }
    // An empty name passes the loop and gets its own message here; an empty return means accepted.
    return name.empty() ? "Panel name not entered." : "";
}

/*
 * Carries out the short MUX commands: choosing between the MUX and the front terminals, switching
 * off functions a scan does not use, setting the channel, running a zero adjustment and aborting a
 * scan. Each method sends its lines through SendLine or the link and returns false at the first
 * failed step. A zero adjustment starts with CCommunicateExec0Adj, whose query reply
 * CCommunicateCheckFin0Adj then waits for one 100 ms poll at a time.
 */
#include "commands/mux_commands.h"

#include "base/numeric_locale.h"
#include "commands/vocabulary.h"
#include "settings/model_info.h"

namespace {

constexpr const char* kAbort = ":ABORt";
constexpr const char* kHeaderOff = ":SYSTem:HEADer OFF";
constexpr const char* kMonitorOff = ":SYSTem:CMD:MONitor 0";
constexpr const char* kFrontCheck = "FRONtcheck";
constexpr const char* kScanReset = "SCAN:RESet";
constexpr const char* kChannel = "CH";
constexpr const char* kFront = "FRONT";
constexpr const char* kZeroAdjustEnable = ":ADJust:ENABle";
constexpr const char* kDataOut = ":SYSTem:DATAout";
constexpr const char* kZeroAdjustQuery = ":ADJust?";
// Pause between switching data output off and sending the zero-adjust query.
constexpr int kBeforeZeroAdjustMs = 100;
constexpr int kZeroAdjustPollMs = 100;

} // namespace

int FirstEnabledChannel(const MeasSetData& data)
{
    const auto& pins = ActivePins(data);
    // Channels are numbered from 1, so channel k is entry k - 1 of the table.
    for (int k = 1; k <= kMuxChannels; ++k) {
        if (pins[static_cast<size_t>(k - 1)].Enable != 0)
            return k;
    }
    return 0;
}

bool CCommunicateMux::PrepareLink()
{
    return SendLine(kAbort) && SendLine(kHeaderOff) && SendLine(kMonitorOff);
}

bool CCommunicateMux::SendSetting()
{
    // Without MUX support only the front terminals remain, which is fine when MuxOn is 0 and an
    // error otherwise.
    if (!m_link.MuxSupported) {
        if (m_settings->MuxOn == 0)
            return true;
        m_prompt.ShowMessage(kMuxUnsupported);
        return false;
    }
    // MuxOn with no enabled channel also gives 0, selecting the front terminals and skipping the
    // front check below.
    const int channel = m_settings->MuxOn != 0 ? FirstEnabledChannel(*m_settings) : 0;
    if (!PrepareLink())
        return false;
    if (channel > 0) {
        bool cableOnFront = false;
        // A reply containing "1" means a cable is on the front terminals, which must be removed
        // before the MUX is used.
        if (!m_link.QueryContains(kFrontCheck, cableOnFront, "1", true))
            return false;
        if (cableOnFront) {
            m_prompt.ShowMessage(kDisconnectFrontCable);
            return false;
        }
        if (!SendLine(kScanReset))
            return false;
    }
    return SendLine(FormatC("%s %d", kChannel, channel));
}

bool CCommunicateMux::ReadSetting()
{
    if (!m_link.MuxSupported) {
        m_settings->MuxOn = 0;
        return true;
    }
    bool front = false;
    if (!PrepareLink() || !m_link.QueryContains(kChannel, front, kFront, true))
        return false;
    // The "CH" reply names FRONT when the front terminals are selected; any other reply counts as
    // the MUX.
    m_settings->MuxOn = front ? 0 : 1;
    return true;
}

bool CCommunicateMiscOff::SendSetting()
{
    for (int position = Vocab::kMiscOffFirst; position < Vocab::kMiscOffFirst + Vocab::kMiscOffCount; ++position) {
        if (position == Vocab::kLowPowerState && !HasLowPower(ModelCode()))
            continue; // a model without the low-power measurement knows no such command
        // Stops at the first failed send, leaving later functions as they were.
        if (!SendLine(FormatC("%s 0", VocabularyText(position))))
            return false;
    }
    return true;
}

bool CCommunicateSetCh::SendSetting()
{
    // Without a settings record, CH 0 selects the front terminals.
    if (m_settings == nullptr)
        return SendLine(FormatC("%s %d", kChannel, 0));
    // Nothing is sent; the result only tells whether the settings could do without the MUX.
    if (!m_link.MuxSupported)
        return m_settings->MuxOn == 0;
    const int channel = m_settings->MuxOn != 0 ? FirstEnabledChannel(*m_settings) : 0;
    return SendLine(FormatC("%s %d", kChannel, channel));
}

bool CCommunicateEnable0Adj::SendSetting()
{
    if (m_settings->MuxOn == 0)
        return true;
    return SendLine(FormatC("%s %d", kZeroAdjustEnable, 1));
}

bool CCommunicateExec0Adj::SendSetting()
{
    // Data output goes off before the query, whose reply comes only when the adjustment ends.
    if (!SendLine(FormatC("%s %d", kDataOut, 0)))
        return false;
    m_link.Pause(kBeforeZeroAdjustMs);
    return SendLine(kZeroAdjustQuery);
}

bool CCommunicateCheckFin0Adj::ReadSetting()
{
    // A timeout returns false so the caller can poll again, and m_status keeps its last value.
    bool timedOut = true;
    const std::string reply = m_link.ReceiveReply(timedOut, kZeroAdjustPollMs);
    if (timedOut)
        return false;
    // Any '1' in the reply marks a failed adjustment.
    m_status = reply.find('1') != std::string::npos ? 1 : 0;
    return true;
}

bool CCommunicateScanAbort::SendSetting()
{
    const bool sent = SendLine(kAbort);
    // Closed even when the abort could not be sent.
    m_link.Close();
    return sent;
}

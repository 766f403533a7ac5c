/*
 * Opens and closes the connection to the instrument. CCommunicateInit opens the link, identifies
 * the instrument, records its model code, switches reply headers off and, on extended-range
 * models, enables the extended command set. It shows the operator a message at each failure.
 * CCommunicateExit only closes the link.
 */
#include "commands/connect_commands.h"

#include "base/numeric_locale.h"
#include "link/identification.h"
#include "settings/model_info.h"

namespace {

constexpr int kSettleBeforeOpenMs = 20;
constexpr int kQueryTimeoutMs = 1000;
constexpr const char* kExtendedCommandSet = ":FACT:CMD:EXTEND";
constexpr const char* kHeaderOff = ":SYSTem:HEADer OFF";

} // namespace

bool CCommunicateInit::SendSetting()
{
    m_link.Pause(kSettleBeforeOpenMs);
    if (!m_link.Open()) {
        const std::string cause
            = ConnectFaultText(m_link.LastFault, m_link.BaudRate, m_link.Interface == InterfaceKind::Lan);
        // When there is a cause, it follows the general message on its own line.
        m_prompt.ShowMessage(
            cause.empty() ? std::string(kFailedToOpenInterface) : kFailedToOpenInterface + ("\n" + cause));
        return false;
    }
    std::string maker;
    std::string model;
    std::string serial;
    bool supported = false;
    if (!Identify(m_link, maker, model, serial, supported)) {
        m_prompt.ShowMessage(NotConnectedText(m_link));
        return false;
    }
    const int32_t code = ModelCodeOfName(model);
    // The code is stored even when it is 0, so an unrecognised model also replaces the previous
    // code.
    if (m_settings != nullptr)
        m_settings->ModelCode = code;
    if (code == 0) {
        m_prompt.ShowMessage(kNotConnected);
        return false;
    }
    m_link.MuxSupported = IsMuxModel(code);
    // Another program may have left the reply header on; every read here expects bare values.
    if (!m_link.SendCommand(kHeaderOff)) {
        m_prompt.ShowMessage(kCommunicationError);
        return false;
    }
    if (!ExtendedRangeModel(code))
        return true;
    bool timedOut = true;
    // If either send fails, timedOut stays true and the message below is shown.
    if (m_link.SendCommand(FormatC("%s %d", kExtendedCommandSet, 1))
        && m_link.SendCommand(FormatC("%s?", kExtendedCommandSet)))
        (void)m_link.ReceiveReply(timedOut, kQueryTimeoutMs); // only the arrival of an answer counts
    if (timedOut) {
        m_prompt.ShowMessage(kCommunicationError);
        return false;
    }
    return true;
}

bool CCommunicateExit::SendSetting()
{
    m_link.Close();
    return true;
}

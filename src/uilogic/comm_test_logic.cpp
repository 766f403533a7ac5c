/*
 * Supplies the communication dialog's rules over an instrument link, without widgets. Free
 * functions render and locate port-table rows, pick a row's baud rate and parse a TCP port text.
 * LinkChoice copies the link's connection settings and port table out and later writes them back.
 * CComTestLogic writes the dialog's controls into the link, opens the link on demand, and sends or
 * polls lines. Send applies the controls before opening, and CloseIfOpen pauses after a close so
 * that a following open can succeed.
 */
#include "uilogic/comm_test_logic.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/numeric_locale.h"
#include "link/identification.h"

namespace {

// The port needs a moment after closing before it can be opened again.
constexpr int kAfterCloseMs = 60;
constexpr int32_t kMaxTcpPort = 65535;

} // namespace

std::vector<std::string> PortRowTexts(const PortTableData& table)
{
    std::vector<std::string> rows;
    for (size_t i = 0; i < table.Size(); ++i) {
        std::string text = table.FriendlyNames[i];
        // Labels and Faults may be shorter than the table, hence the size checks. A label of a
        // single space adds no suffix.
        if (i < table.Labels.size() && table.Labels[i] != " ")
            text.append("-").append(table.Labels[i]);
        // A port where the search found no instrument says why, as "ports --search" does.
        if (i < table.Faults.size()) {
            // An empty cause text adds nothing to the row.
            if (const std::string cause = ConnectFaultText(table.Faults[i], 0, false); !cause.empty())
                text.append(" (").append(cause).append(")");
        }
        rows.push_back(std::move(text));
    }
    return rows;
}

int PortRowOf(const PortTableData& table, const std::string& comPort)
{
    if (table.Size() == 0)
        return -1;
    // Row 0 is the fallback when the name is absent. The loop does not stop at a match, so with
    // duplicate names the last matching row wins.
    int row = 0;
    for (size_t i = 0; i < table.PortNames.size(); ++i) {
        if (table.PortNames[i] == comPort)
            row = static_cast<int>(i);
    }
    return row;
}

void RelistPorts(CInstrumentLink& link, IPortSource& ports)
{
    EnumeratePorts(link, ports, link.ComPort);
}

uint32_t BaudOfRow(const CInstrumentLink& link, int row)
{
    // A rate found by a search is used only once SearchDone is set and the row lies inside
    // BaudRates. Otherwise the link's own rate is shown.
    if (link.SearchDone && row >= 0 && static_cast<size_t>(row) < link.PortTable.BaudRates.size())
        return link.PortTable.BaudRates[static_cast<size_t>(row)];
    return link.BaudRate;
}

bool ParseTcpPort(const std::string& text, int32_t& port)
{
    // The digit check turns away signs, spaces and any other non-digit before the numeric parse.
    // An over-long digit string then fails in ParseInt32C or in the range check.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    int32_t value = 0;
    if (!ParseInt32C(text, value) || value < 1 || value > kMaxTcpPort)
        return false;
    // port is written only on success, so a refused text leaves the caller's value as it was.
    port = value;
    return true;
}

LinkChoice LinkChoice::Of(const CInstrumentLink& link)
{
    LinkChoice choice;
    choice.Interface = link.Interface;
    choice.ComPort = link.ComPort;
    choice.BaudRate = link.BaudRate;
    choice.IpOctets = link.IpOctets;
    choice.IpAddress = link.IpAddress;
    choice.TcpPort = link.TcpPort;
    choice.PortTable = link.PortTable;
    choice.SearchDone = link.SearchDone;
    return choice;
}

void LinkChoice::RestoreTo(CInstrumentLink& link) const
{
    link.Interface = Interface;
    link.ComPort = ComPort;
    link.BaudRate = BaudRate;
    link.IpOctets = IpOctets;
    link.IpAddress = IpAddress;
    link.TcpPort = TcpPort;
    link.PortTable = PortTable;
    link.SearchDone = SearchDone;
}

bool CComTestLogic::CloseIfOpen()
{
    // The link counts as open when IsOpen is set or when its channel is in any mode other than
    // None. Either case leads to a close and the pause.
    if (!m_link.IsOpen && m_link.Channel().Mode() == ChannelMode::None)
        return false;
    m_link.Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(kAfterCloseMs));
    return true;
}

bool CComTestLogic::ApplyControls(const CommControls& controls)
{
    // For LAN the TCP port is checked before anything is written, so a refused port leaves the
    // link unchanged.
    if (controls.Lan) {
        int32_t port = 0;
        if (!ParseTcpPort(controls.TcpPortText, port)) {
            m_prompt.ShowMessage(kFailedToPortNo);
            return false;
        }
        m_link.Interface = InterfaceKind::Lan;
        m_link.TcpPort = port;
        m_link.IpAddress = controls.IpAddress;
        // Splits the address most significant byte first. For example, 0xC0A8000A gives octets
        // 192, 168, 0, 10.
        for (int part = 0; part < 4; ++part)
            m_link.IpOctets[static_cast<size_t>(part)]
                = static_cast<int32_t>((controls.IpAddress >> (24 - 8 * part)) & 0xFF);
        return true;
    }
    // The interface is set to COM before the row check. An invalid row therefore leaves Interface
    // as Com and returns false with no message.
    m_link.Interface = InterfaceKind::Com;
    if (controls.PortRow < 0 || static_cast<size_t>(controls.PortRow) >= m_link.PortTable.Size())
        return false;
    m_link.ComPort = m_link.PortTable.PortNames[static_cast<size_t>(controls.PortRow)];
    // An out-of-range baud index keeps the link's current rate.
    if (controls.BaudIndex >= 0 && static_cast<size_t>(controls.BaudIndex) < kBaudRates.size())
        m_link.BaudRate = kBaudRates[static_cast<size_t>(controls.BaudIndex)];
    return true;
}

bool CComTestLogic::OpenIfClosed(const CommControls& controls)
{
    if (m_link.IsOpen)
        return true;
    bool opened = false;
    if (!controls.Lan) {
        // A COM open needs both a row and a baud rate selected. The port and rate come from the
        // link, as ApplyControls wrote them.
        const bool chosen = controls.PortRow >= 0 && controls.BaudIndex >= 0;
        opened = chosen && m_link.OpenPort(m_link.ComPort, m_link.BaudRate);
    } else {
        opened = m_link.Open();
    }
    if (!opened)
        m_prompt.ShowMessage(kFailedToOpenInterface);
    return opened;
}

bool CComTestLogic::Send(const CommControls& controls, const std::string& text)
{
    if (!ApplyControls(controls) || !OpenIfClosed(controls))
        return false;
    return m_link.SendCommand(text);
}

bool CComTestLogic::PollReply(std::string& line)
{
    // Nothing is polled on a closed link.
    if (!m_link.IsOpen || !m_link.PollLine())
        return false;
    line = m_link.Line().LineText;
    return true;
}

/*
 * Moves the communication settings between the saved configuration and the instrument link:
 * ApplyCommSettings fills the link from the configuration. TakeCommSettings copies all of them
 * back, while TakeSerialSettings copies back only the port and the baud rate.
 */
#include "host/comm_settings.h"

#include "link/identification.h"
#include "link/instrument_link.h"

void ApplyCommSettings(const CSettingData& config, CInstrumentLink& link, IPortSource& ports)
{
    EnumeratePorts(link, ports, config.ComNo);
    link.BaudRate = static_cast<uint32_t>(config.BaudRate);
    // Any IFSelect value other than the LAN value selects the serial interface.
    link.Interface
        = config.IFSelect == static_cast<int32_t>(InterfaceKind::Lan) ? InterfaceKind::Lan : InterfaceKind::Com;
    link.IpOctets = config.LanIPOctets;
    link.IpAddress = config.LanIPAddr;
    link.TcpPort = config.LanPort;
}

void TakeCommSettings(const CInstrumentLink& link, CSettingData& config)
{
    config.ComNo = link.ComPort;
    config.BaudRate = static_cast<int32_t>(link.BaudRate);
    config.IFSelect = static_cast<int32_t>(link.Interface);
    config.LanIPOctets = link.IpOctets;
    config.LanIPAddr = link.IpAddress;
    config.LanPort = link.TcpPort;
}

void TakeSerialSettings(const CInstrumentLink& link, CSettingData& config)
{
    config.ComNo = link.ComPort;
    config.BaudRate = static_cast<int32_t>(link.BaudRate);
}

void SetSerialSettings(CInstrumentLink& link, const std::string& port, uint32_t baud)
{
    // An empty port keeps the link's current port; the baud rate is always replaced.
    if (!port.empty())
        link.ComPort = port;
    link.BaudRate = baud;
}

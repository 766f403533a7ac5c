#pragma once

#include <cstdint>
#include <string>

#include "link/port_source.h"
#include "settings/setting_data.h"

class CInstrumentLink;

// Hands the configured communication settings to the link: the port list (with the configured port
// preferred), the baud rate, the interface and the LAN address and port.
void ApplyCommSettings(const CSettingData& config, CInstrumentLink& link, IPortSource& ports);

// Copies the link's current communication settings back into the configuration (kept at exit).
void TakeCommSettings(const CInstrumentLink& link, CSettingData& config);

// Copies the link's serial port and baud rate back into the configuration: what the communication
// dialogs change while the interface and the LAN address stay as configured.
void TakeSerialSettings(const CInstrumentLink& link, CSettingData& config);

// The serial port (empty: the link's own stays) and the baud rate the link opens next.
void SetSerialSettings(CInstrumentLink& link, const std::string& port, uint32_t baud);

/*
 * Lists the machine's serial ports through libserialport, copies each name into owned strings
 * before the list is freed, and appends the stable /dev/serial/by-id names; IsSerialDevice accepts
 * any path that stat reports as a character device.
 */
#include "link/port_source.h"

#include <libserialport.h>
#include <sys/stat.h>

namespace {

std::string TextOf(const char* text)
{
    return text != nullptr ? text : "";
}

class CSystemPortSource final : public IPortSource {
public:
    std::vector<PortInfo> ListPorts() override
    {
        std::vector<PortInfo> ports;
        sp_port** list = nullptr;
        if (sp_list_ports(&list) != SP_OK)
            return ports; // no enumerator: an empty table, as when no port is present
        for (sp_port** port = list; *port != nullptr; ++port) {
            PortInfo info;
            info.PortName = TextOf(sp_get_port_name(*port));
            info.FriendlyName = TextOf(sp_get_port_description(*port));
            // Only USB ports get a serial number; others keep it empty.
            if (sp_get_port_transport(*port) == SP_TRANSPORT_USB)
                info.UsbSerial = TextOf(sp_get_port_usb_serial(*port));
            // A port without a description is shown by its name.
            if (info.FriendlyName.empty())
                info.FriendlyName = info.PortName;
            ports.push_back(std::move(info));
        }
        sp_free_port_list(list);
        AddStableNames(ports, "/dev/serial/by-id");
        return ports;
    }
};

} // namespace

std::unique_ptr<IPortSource> MakeSystemPortSource()
{
    return std::make_unique<CSystemPortSource>();
}

bool IsSerialDevice(const std::string& path)
{
    struct stat info { };
    // stat follows links, so a by-id link or a pseudo-terminal path counts when its target is a
    // character device.
    return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

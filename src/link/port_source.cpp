/*
 * Builds the port listing: the inner source's ports plus hand-named character devices it missed,
 * then each port followed by the stable link names that resolve to it, so a port reached by two
 * names appears twice.
 */
#include "link/port_source.h"

#include <algorithm>
#include <filesystem>

std::vector<PortInfo> CNamedPortSource::ListPorts()
{
    std::vector<PortInfo> ports = m_inner.ListPorts();
    // With no names function nothing is added; empty names, names already listed and non-device
    // paths are skipped, and an added port uses its name as friendly name and has no USB serial.
    for (const std::string& name : m_names ? m_names() : std::vector<std::string> {}) {
        const bool listed
            = std::any_of(ports.begin(), ports.end(), [&](const PortInfo& port) { return port.PortName == name; });
        if (!name.empty() && !listed && IsSerialDevice(name))
            ports.push_back({ name, name, "" });
    }
    return ports;
}

void AddStableNames(std::vector<PortInfo>& ports, const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<std::pair<std::string, std::string>> links; // target, stable name
    // The error-code overload leaves the loop empty when the folder is missing, instead of
    // throwing.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (!entry.is_symlink(error))
            continue;
        const fs::path target = fs::canonical(entry.path(), error);
        if (!error)
            links.emplace_back(target.string(), entry.path().string());
    }
    // Sorting by target, then name, keeps several links to one device in name order.
    std::sort(links.begin(), links.end());
    std::vector<PortInfo> listed;
    for (PortInfo& port : ports) {
        const fs::path device = fs::weakly_canonical(port.PortName, error);
        listed.push_back(port);
        for (const auto& [target, name] : links) {
            if (target != device.string())
                continue;
            PortInfo stable = port;
            stable.PortName = name;
            // A link named usb-abc to a port called "USB Serial" gives "USB Serial (usb-abc)"; the
            // USB serial is kept.
            stable.FriendlyName = port.FriendlyName + " (" + fs::path(name).filename().string() + ")";
            listed.push_back(std::move(stable));
        }
    }
    ports = std::move(listed);
}

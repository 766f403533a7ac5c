/*
 * Feeds key mode from standard input: each usable line is queued as a serial and answered with a
 * capture message to the host, while "q" or the end of input posts a stop.
 */
#include "cli/cli_capture_keys.h"

#include <iostream>

#include "host/store_feed.h"

void ReadKeys(CHeadlessHost& host, KeyedSerials& serials, std::atomic<bool>& finished)
{
    std::string line;
    while (!finished && std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const bool stop = line == "q" || line == "Q";
        if (!stop && !SerialUsable(line)) {
            std::cerr << kSerialRefused << std::endl;
            continue;
        }
        if (!stop)
            serials.Push(line);
        host.Post(NotifyMessage::Host(stop ? kCliStop : kCliCapture));
        if (stop)
            return;
    }
    // No stop is posted when the loop ended because the session had already finished.
    if (!finished)
        host.Post(NotifyMessage::Host(kCliStop));
}

#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>

#include "host/headless_host.h"

// Key mode of "capture": the lines read from standard input, each a capture press.

// Messages of the command line's own to the host loop (beside the worker's).
enum : int { kCliCapture = 1, kCliStop = 2 };

// The serial numbers read, from the reading thread to the one that serves the session.
struct KeyedSerials {
    std::mutex Mutex;
    std::deque<std::string> Lines;

    void Push(std::string serial)
    {
        std::lock_guard lock(Mutex);
        Lines.push_back(std::move(serial));
    }
    std::string Pop()
    {
        std::lock_guard lock(Mutex);
        std::string serial = Lines.empty() ? std::string() : std::move(Lines.front());
        if (!Lines.empty())
            Lines.pop_front();
        return serial;
    }
};

// Key mode: each line read from standard input captures once, the line being the part's serial
// number (an empty line: none, as a scanner's or the operator's Enter); "q" (or the end of
// input) stops. A line that cannot be a serial number captures nothing.
void ReadKeys(CHeadlessHost& host, KeyedSerials& serials, std::atomic<bool>& finished);

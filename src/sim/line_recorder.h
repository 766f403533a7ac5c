#pragma once

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// Keeps the lines the instrument received (without their line ends): the latest kKeptLines in
// memory for tests, so that a simulator left running for days does not grow, and, when a path is
// given, every one in a transcript file flushed after each line.
class CLineRecorder {
public:
    static constexpr size_t kKeptLines = 20000;

    explicit CLineRecorder(const std::string& transcriptPath);
    ~CLineRecorder();
    CLineRecorder(const CLineRecorder&) = delete;
    CLineRecorder& operator=(const CLineRecorder&) = delete;

    void Record(const std::string& line);
    [[nodiscard]] std::vector<std::string> Lines() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::deque<std::string> m_lines;
    std::FILE* m_file = nullptr;
};

#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <span>

#include "commands/communicate_vx.h"
#include "settings/file_manager.h" // kErrorsInSettings, the message of a record that fails validation

inline constexpr const char* kModelMismatch
    = "The model setting and the model of the connection destination are different.";
inline constexpr const char* kFailedToSendSettings = "Failed to send settings.";

// Moves a whole MeasSetData between the application and the instrument by running fixed lists of
// command numbers against its own working copy. Every sequence connects first and disconnects
// last, so the link is closed between sequences. Destroying the object runs EndTransfer.
// `message` followed, on a second line, by the problem that caused it when one is known.
[[nodiscard]] inline std::string WithProblem(const std::string& message, const std::string& problem)
{
    return problem.empty() ? message : message + "\n" + problem;
}

class CCommunicateMeasData {
public:
    explicit CCommunicateMeasData(IUserPrompt& prompt, CInstrumentLink& link = InstrumentLink());
    ~CCommunicateMeasData();
    CCommunicateMeasData(const CCommunicateMeasData&) = delete;
    CCommunicateMeasData& operator=(const CCommunicateMeasData&) = delete;

    // Connects, identifies and disconnects. True when an instrument of the maker answered with a
    // known model; the record then carries that model's code and is otherwise unchanged.
    [[nodiscard]] bool CheckConnection(MeasSetData& record);
    // The model check of the callers before a transfer: true when the connected instrument is of
    // the configured model; shows kModelMismatch when it is of another one.
    [[nodiscard]] bool CheckModel(const MeasSetData& record, int32_t configuredModel);
    // Validates and sends the record: the MUX lists when its MuxOn is set, else the front list.
    [[nodiscard]] bool WriteAll(MeasSetData record);
    // Reads the instrument's settings (MUX or front, as the instrument has it selected) into the
    // record; a failure leaves the record untouched and the link closed. What is read must be a
    // record that could be sent back, unless `sendable` is false: a record of what the instrument
    // holds keeps a state its own panel allowed (a comparator under auto range) as it is.
    [[nodiscard]] bool ReadAll(MeasSetData& record, bool sendable = true);
    // Why the last CheckConnection, WriteAll or ReadAll failed, as a line for the operator under
    // the failure's own message: the request that got no usable reply, or the item of a record
    // read that fails validation. Empty when the cause is not known.
    [[nodiscard]] const std::string& Problem() const { return m_problem; }
    // ":MUX:VAR:SET:END" when the link is still open, then disconnect.
    void EndTransfer();

    // Lines sent so far of the lines the transfer is expected to send, reported after each line
    // of WriteAll and ReadAll (the MUX tables take seconds) and once more with done == total at
    // their end. The count to do is an estimate; done never passes it.
    using ProgressFn = std::function<void(size_t done, size_t total)>;
    void SetProgress(ProgressFn progress) { m_progress = std::move(progress); }
    // The lines a write (or read) of the record's list is expected to take, connect and end included.
    [[nodiscard]] static size_t ExpectedLines(const MeasSetData& record, bool write);

    // A flag the operator raises to stop WriteAll or ReadAll; it is looked at before every line of
    // the transfer, never in the tidy-up that follows. A stopped transfer fails as any other does
    // (the record untouched by a read), after the link has been resynchronised so that the tidy-up
    // and the next transfer read their own replies; Stopped() then tells it apart from a failure.
    void SetStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }
    [[nodiscard]] bool Stopped() const { return m_stopped; }

    // A command object of the number, working on this object's working copy when its class
    // takes a record.
    [[nodiscard]] std::unique_ptr<CCommunicateVx> CreateCommand(int number);

    // The copy every command created here reads and writes.
    MeasSetData& Working() { return *m_working; }

    // The front list for a model: 3 to 27, 28 and 29 on the extended models, without the
    // low-power commands on the VX6208.
    [[nodiscard]] static std::vector<int> FrontList(int32_t modelCode);

private:
    enum class EOperation { Send, Read };

    // Runs the numbers in order; stops at the first failure unless results are ignored.
    [[nodiscard]] bool Run(std::span<const int> numbers, EOperation operation, bool ignoreResults = false);
    [[nodiscard]] bool RunNumber(int number, EOperation operation, bool stoppable);
    [[nodiscard]] bool StopRaised() const { return m_stop != nullptr && m_stop->load(); }
    // After a stop: input still on its way is thrown away and the identity confirms the line is
    // in step; a line that cannot be confirmed is closed, so that the next transfer opens afresh.
    void ResyncAfterStop();
    // Counts the lines of one transfer while it runs; reports the end when it goes.
    class CProgressScope;

    IUserPrompt& m_prompt;
    CInstrumentLink& m_link;
    std::unique_ptr<MeasSetData> m_working; // large: kept off the caller's stack
    std::unique_ptr<CCommunicateVx> m_current;
    ProgressFn m_progress;
    const std::atomic<bool>* m_stop = nullptr;
    bool m_stopped = false;
    std::string m_problem;
};

#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

// The part's serial number in key mode: a barcode scanner types it and Enter, and that press
// captures the part with its serial. The rules live here, without a window: which serials are
// refused, and when a serial already measured in the lot asks before it is measured again.

inline constexpr const char* kSerialFieldCaption = "Serial No. of the part";
inline constexpr const char* kMeasureAgain = "Measure %1 again?";
inline constexpr const char* kNoControlCharacters = "Enter no control characters.";
// A serial, an operator, a lot or a part number: one line of at most this many characters.
inline constexpr size_t kMaxTraceChars = 64;

// False with the message the field shows when a text cannot tag a row: longer than
// kMaxTraceChars characters (UTF-8 code points), or holding a control character (C0, DEL, C1, or
// bytes that are no UTF-8 at all). The text is taken as typed: a serial is never trimmed.
[[nodiscard]] bool CheckTraceText(const std::string& text, std::string& message);

// What a press of Enter (or Capture) with the serial field's text leads to.
struct SerialStep {
    enum class Kind {
        Capture, // capture now, the row tagged with Serial (empty: a row without a serial)
        Ask, // ask Question (Yes/No) first; Answer says what then
        Refuse, // show Message, capture nothing
    };
    Kind What = Kind::Capture;
    std::string Serial;
    int Retest = 0; // times this serial was measured before in this lot
    std::string Question;
    std::string Message;
};

class CSerialEntryLogic {
public:
    // How many times the station's store holds a serial as measured in a lot (0 without a store).
    using TimesMeasured = std::function<int(const std::string& lot, const std::string& serial)>;
    explicit CSerialEntryLogic(TimesMeasured times = {});

    void SetTimesMeasured(TimesMeasured times) { m_times = std::move(times); }
    // At Start: the captures remembered from the last run are in the store by now.
    void NewRun() { m_captured.clear(); }

    // Enter with the field's text in lot `lot`.
    [[nodiscard]] SerialStep Enter(const std::string& text, const std::string& lot) const;
    // The operator's answer to an Ask: Yes captures, No captures nothing (Kind::Refuse, no message).
    [[nodiscard]] static SerialStep Answer(const SerialStep& asked, bool yes);
    // The capture was handed to the acquisition: a second scan of the serial asks even before its
    // row reaches the store.
    void Captured(const SerialStep& step, const std::string& lot);

private:
    TimesMeasured m_times;
    std::map<std::pair<std::string, std::string>, int> m_captured; // (lot, serial) -> presses this run
};

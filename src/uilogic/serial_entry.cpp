#include "uilogic/serial_entry.h"

#include <algorithm>

#include "uilogic/field_exchange.h"

namespace {

// The length of the UTF-8 sequence that starts with `lead`, 0 for a byte that starts none.
size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Decodes the code points of `text`; false at the first byte that is no UTF-8.
template <typename Visit> bool ForEachCodePoint(const std::string& text, Visit visit)
{
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const size_t length = SequenceLength(lead);
        if (length == 0 || at + length > text.size())
            return false;
        char32_t point = length == 1 ? lead : lead & (0xFFu >> (length + 1));
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3Fu);
        }
        visit(point);
        at += length;
    }
    return true;
}

bool IsControl(char32_t point)
{
    return point < 0x20 || (point >= 0x7F && point <= 0x9F);
}

} // namespace

bool CheckTraceText(const std::string& text, std::string& message)
{
    size_t count = 0;
    bool control = false;
    if (!ForEachCodePoint(text, [&](char32_t point) {
            ++count;
            control = control || IsControl(point);
        }))
        control = true;
    // A control character is named first: a line with a tab is not made right by cutting it.
    if (control) {
        message = kNoControlCharacters;
        return false;
    }
    if (count > kMaxTraceChars) {
        message = FillPlaceholders(kEnterNoMoreThan, static_cast<long long>(kMaxTraceChars));
        return false;
    }
    return true;
}

CSerialEntryLogic::CSerialEntryLogic(TimesMeasured times)
    : m_times(std::move(times))
{
}

SerialStep CSerialEntryLogic::Enter(const std::string& text, const std::string& lot) const
{
    SerialStep step;
    if (!CheckTraceText(text, step.Message)) {
        step.What = SerialStep::Kind::Refuse;
        return step;
    }
    step.Serial = text;
    if (text.empty())
        return step; // a part without a serial is captured as before
    // The store knows the rows written; a press whose row is still on its way counts as well.
    const int stored = m_times ? std::max(m_times(lot, text), 0) : 0;
    const auto pending = m_captured.find({ lot, text });
    step.Retest = std::max(stored, pending == m_captured.end() ? 0 : pending->second);
    if (step.Retest > 0) {
        step.What = SerialStep::Kind::Ask;
        step.Question = kMeasureAgain;
        step.Question.replace(step.Question.find("%1"), 2, text);
    }
    return step;
}

SerialStep CSerialEntryLogic::Answer(const SerialStep& asked, bool yes)
{
    SerialStep step = asked;
    step.Question.clear();
    step.What = yes ? SerialStep::Kind::Capture : SerialStep::Kind::Refuse;
    return step;
}

void CSerialEntryLogic::Captured(const SerialStep& step, const std::string& lot)
{
    if (step.What != SerialStep::Kind::Capture || step.Serial.empty())
        return;
    int& presses = m_captured[{ lot, step.Serial }];
    presses = std::max(presses, step.Retest) + 1;
}

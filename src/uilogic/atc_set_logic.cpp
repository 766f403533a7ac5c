/*
 * Holds the A-TC settings of a MUX channel as a copy of a MeasCondition, plus edit texts and a
 * range choice, and moves values between them. The constructor turns the stored auto flag and
 * range into RangeChoice and formats the numbers into Texts. Check boxes and drop lists write
 * straight into Cond through Bound. LeaveEdit and Collect both parse Texts back through ReadTexts.
 * Collect also writes RangeChoice back and runs CheckAtcNumbers, keeping the first failing control
 * and its message in ErrorControl and ErrorText.
 */
#include "uilogic/atc_set_logic.h"

#include "acquisition/process_data.h"
#include "base/numeric_locale.h"
#include "settings/model_info.h"
#include "uilogic/field_exchange.h"

namespace {

constexpr const char* kOhmSuffix = " \xCE\xA9";

} // namespace

CAtcSetLogic::CAtcSetLogic(int32_t model, const MeasCondition& condition)
    : Cond(condition)
    , m_model(model)
{
    // For example, AtcAutoRange 0 with AtcRange 2 gives RangeChoice 3, while any nonzero auto flag
    // gives 0, "AUTO".
    RangeChoice = Cond.AtcAutoRange != 0 ? 0 : Cond.AtcRange + 1;
    ShowNumbers();
}

std::vector<std::string> CAtcSetLogic::RangeItems() const
{
    // The range names come from a default-constructed condition, so the list depends only on the
    // model and not on this channel's settings.
    MeasCondition plain;
    const RangeContext context = CProcessData::ContextOf(plain, m_model);
    const int count = RangeCountOf(m_model);
    std::vector<std::string> items { "AUTO" };
    for (int i = 0; i < count; ++i)
        items.push_back(CProcessData::RangeName(context, i) + kOhmSuffix);
    return items;
}

void CAtcSetLogic::ShowNumbers()
{
    // R1 is normalised in Cond itself before formatting, so the shown text and the stored value
    // agree.
    Cond.AtcR1 = NormaliseR1(Cond.AtcR1);
    Texts[kAtcT0] = FormatTemperature(Cond.AtcT0);
    Texts[kAtcAlpha] = FormatAlpha(Cond.AtcAlpha);
    Texts[kAtcT1] = FormatTemperature(Cond.AtcT1);
    Texts[kAtcR1] = FormatR1(Cond.AtcR1);
    Texts[kAtcTcr] = FormatAlpha(Cond.AtcTcr);
    Texts[kAtcDelayTime] = FormatDelay(Cond.AtcDelayTime);
    Texts[kAtcAvgCount] = FormatC("%d", Cond.AtcAvgCount);
}

CIntField CAtcSetLogic::Bound(int control)
{
    switch (control) {
    case kAtcOvc:
        return &Cond.AtcOvc;
    case kAtcPureResistance:
        return &Cond.AtcPureResistance;
    case kAtcMeasCurrLow:
        return &Cond.AtcMeasCurrLow;
    case kAtcContactCheck:
        return &Cond.AtcContactCheck;
    case kAtcContactImprove:
        return &Cond.AtcContactImprove;
    case kAtcDelay:
        return &Cond.AtcDelayOn;
    case kAtcAverage:
        return &Cond.AtcAvgOn;
    case kAtcSpeed:
        return &Cond.AtcSpeed;
    case kAtcUnit:
        return &Cond.AtcUnit;
    default:
        // A control without a bound setting gets an empty field, which the callers test before
        // writing.
        return {};
    }
}

void CAtcSetLogic::SetCheck(int control, bool on)
{
    if (const CIntField setting = Bound(control))
        setting.Set(on ? 1 : 0);
    // Turning A-OVC on also turns averaging on. Turning it off leaves averaging as it was.
    if (control == kAtcOvc && on)
        Cond.AtcAvgOn = 1; // the A-OVC measurement averages
}

void CAtcSetLogic::Choose(int control, int index)
{
    if (control == kAtcRange)
        RangeChoice = index;
    else if (control == kAtcTermA)
        Cond.AtcTermA = index + 1;
    else if (control == kAtcTermB)
        Cond.AtcTermB = index + 1;
    else if (const CIntField setting = Bound(control))
        setting.Set(index);
}

bool CAtcSetLogic::Enabled(int control) const
{
    if (control == kAtcDelayTime)
        return Cond.AtcDelayOn != 0;
    if (control == kAtcAvgCount)
        return Cond.AtcAvgOn != 0;
    return true;
}

bool CAtcSetLogic::ReadTexts()
{
    std::string message;
    // Records where and why parsing stopped. ReadTexts stops at the first edit that does not read,
    // and the edits before it have already been written into Cond.
    const auto fail = [&](int control) {
        ErrorControl = control;
        ErrorText = message;
        return false;
    };
    if (!ExchangeDouble(Texts[kAtcT0], Cond.AtcT0, message))
        return fail(kAtcT0);
    if (!ExchangeInt(Texts[kAtcAlpha], Cond.AtcAlpha, message))
        return fail(kAtcAlpha);
    if (!ExchangeDouble(Texts[kAtcT1], Cond.AtcT1, message))
        return fail(kAtcT1);
    if (!ExchangeDouble(Texts[kAtcR1], Cond.AtcR1, message))
        return fail(kAtcR1);
    if (!ExchangeInt(Texts[kAtcTcr], Cond.AtcTcr, message))
        return fail(kAtcTcr);
    // The delay is a 16-bit setting: its bounds are checked before it is narrowed.
    int32_t delay = Cond.AtcDelayTime;
    // On a range failure, ExchangeIntRange's message is replaced by a fixed one that names the
    // setting.
    if (!ExchangeIntRange(Texts[kAtcDelayTime], 0, 9999, delay, message)) {
        message = "A-TC-Delay " + IntRangeText(0, 9999);
        return fail(kAtcDelayTime);
    }
    Cond.AtcDelayTime = static_cast<int16_t>(delay);
    if (!ExchangeInt(Texts[kAtcAvgCount], Cond.AtcAvgCount, message))
        return fail(kAtcAvgCount);
    return true;
}

void CAtcSetLogic::LeaveEdit()
{
    // A failed read may have written some fields before it stopped, so the whole condition is
    // restored from this copy.
    const MeasCondition before = Cond;
    if (ReadTexts())
        ShowNumbers();
    else
        Cond = before; // the text stays as typed for OK to report
}

bool CAtcSetLogic::Collect()
{
    // Cleared first so that a successful OK leaves no error from an earlier LeaveEdit or attempt.
    ErrorControl = 0;
    ErrorText.clear();
    if (!ReadTexts())
        return false;
    // RangeChoice 0 sets auto and keeps the stored AtcRange. For example, choice 2 turns auto off
    // and stores range 1.
    Cond.AtcAutoRange = RangeChoice == 0 ? 1 : 0;
    if (RangeChoice > 0)
        Cond.AtcRange = RangeChoice - 1;
    bool first = true;
    // Collect returns whatever CheckAtcNumbers returns. The callback only records the failure to
    // show.
    return CheckAtcNumbers(m_model, Cond, [&](int control, const std::string& text) {
        if (!first)
            return; // the first failure is the one shown
        first = false;
        ErrorControl = control;
        ErrorText = text;
    });
}

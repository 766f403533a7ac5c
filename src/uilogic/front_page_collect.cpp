/*
 * Gathers the front page's edited texts into Front and checks them in a fixed order.
 * CollectSettings reads the numeric texts, checks their ranges and the unit, and stores the range
 * choice. It then collects the BIN table, the comparator limits and the zero adjustment, stopping
 * at the first step that fails. Every failure goes through Fail with a control, a row and a
 * column.
 */
#include "uilogic/front_page_logic.h"

#include "base/numeric_locale.h"
#include "uilogic/field_exchange.h"

bool CFrontPageLogic::CheckNumbers()
{
    return CheckConditionNumbers(
        Front.Cond, [this](int control, const std::string& text) { Fail(control, 0, 0, text); });
}

bool CFrontPageLogic::CollectBinTable()
{
    const RangeContext context = m_edit.Context();
    const int range = CurrentRange();
    bool ok = true;
    for (size_t i = 0; i < kBinBits; ++i) {
        BinBitSet& bit = Front.BinBit[i];
        const FrontPageView::BinRow& row = m_view.Bin[i];
        const bool ref = bit.Mode != CompareMode::Abs; // checks follow the mode stored before this collection
        bit.On = row.On;
        bit.Mode = row.Mode == "ABS" ? CompareMode::Abs : CompareMode::RefPercent;
        bool rowOk = true;
        const auto fail = [&](int column, const std::string& text) {
            Fail(kFcBinList, static_cast<int>(i), column, text);
            rowOk = false;
        };
        // An Upper text equal to the one last shown is not parsed again, so an unchanged cell
        // keeps its stored count exactly. In REF% mode the stored upper is raised to at least 100,
        // so a read value of 50 is kept as 100.
        int64_t upper = bit.Upper;
        if (row.Upper != m_shownUpper[i] && !TextToCount(context, range, row.Upper, upper))
            fail(3, JoinMessage("BIN-Upp/Ref", ref ? kRangeRef : kRangeAbs));
        else
            bit.Upper = ref ? std::max<int64_t>(upper, 100) : upper;
        int64_t lower = bit.Lower;
        const bool changed = row.Lower != m_shownLower[i];
        // In REF% mode the lower value is range-checked against 0 to 99999 even when its text is
        // unchanged.
        if (ref) {
            if ((changed && !TextToPercent(row.Lower, lower)) || lower < 0 || lower > 99999)
                fail(5, "BIN-% " + FloatRangeText(0, 99.999));
            else
                bit.Lower = lower;
        } else if (changed && !TextToCount(context, range, row.Lower, lower)) {
            fail(5, JoinMessage("BIN-Low", kRangeAbs));
        } else {
            bit.Lower = lower;
        }
        // This test runs only for ABS rows whose cells both read.
        if (rowOk && !ref && bit.Lower > bit.Upper)
            fail(5, JoinMessage("BIN", kUpperLower));
        // EndBinEdit uses these per-row flags to restore the typed texts of refused rows.
        m_binFailed[i] = !rowOk;
        ok = ok && rowOk;
    }
    if (!ok)
        ErrorControl = kFcBinList;
    return ok;
}

bool CFrontPageLogic::CollectComparator()
{
    const LimitPlace upperAt { kFcCompUpper, 0, 0 };
    const LimitPlace lowerAt { kFcCompLower, 0, 0 };
    // CheckLimits runs only after ReadLimits succeeds, because && skips it otherwise.
    return m_edit.ReadLimits(m_view.Texts[kFcCompUpper], m_view.Texts[kFcCompLower], upperAt, lowerAt, true)
        && CheckLimits(Front.Cond, upperAt, lowerAt,
            [this](const LimitPlace& at, const std::string& text) { Fail(at.Control, at.Row, at.Column, text); });
}

bool CFrontPageLogic::CollectSettings()
{
    Fail(0, 0, 0, {});
    if (!m_edit.ReadTexts() || !CheckNumbers() || !m_edit.CollectUnitText())
        return false;
    // The range choice is stored before the BIN table is collected, and CollectBinTable's count
    // conversions use CurrentRange(). CollectRange returns nothing, so it sits outside the
    // short-circuit chain.
    m_edit.CollectRange();
    return CollectBinTable() && CollectComparator() && m_edit.CollectZeroAdjust();
}

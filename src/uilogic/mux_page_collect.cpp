#include "uilogic/mux_page_logic.h"

#include <algorithm>

#include "base/numeric_locale.h"
#include "settings/model_info.h"

// The comparator from its choice and the two limit cells of the current row; a cell the operator
// left alone keeps its count (a clipped display must not be read back as the limit).
bool CMuxPageLogic::CollectComparator()
{
    MeasCondition& c = m_cond;
    const int choice = m_view.CompChoice;
    c.CompOn = choice != 0 ? 1 : 0;
    if (choice != 0) {
        c.CompMode = choice >= 2 ? CompareMode::RefPercent : CompareMode::Abs;
        c.CompRefCh1 = choice == 3 ? 1 : 0;
    }
    const auto& cells = m_view.Steps[static_cast<size_t>(m_step)].Cells;
    return m_edit.ReadLimits(
        cells[kScUpper], cells[kScLower], { kMcStepList, m_step, kScUpper }, { kMcStepList, m_step, kScLower }, false);
}

// Takes everything the operator entered for the current step into the working copies; the step
// is stored only when this succeeds.
bool CMuxPageLogic::ExchangeStep()
{
    Fail(0, 0, 0, {});
    ErrorStep = kMuxChannels;
    if (!m_edit.ReadTexts() || !m_edit.CollectUnitText())
        return false;
    m_edit.CollectRange();
    return CollectComparator() && m_edit.CollectZeroAdjust();
}

bool CMuxPageLogic::CollectSettings()
{
    if (!ExchangeStep())
        return false;
    Mux.MuxScan = m_scanShown;
    SelectStep(m_step, true);
    bool ok = true;
    for (const int32_t method : { 0, 1 }) {
        auto& channels = Mux.Channels(method);
        for (int k = 0; k < kMuxChannels; ++k)
            ok = CheckChannel(channels[static_cast<size_t>(k)], k) && ok;
    }
    m_cond = Mux.Channels(Method())[static_cast<size_t>(m_step)]; // a REF% reference may have been raised
    return ok;
}

bool CMuxPageLogic::CheckChannel(MeasCondition& c, int channel)
{
    bool ok = true;
    const auto fail = [&](int control, int row, int column, const std::string& text) {
        Fail(control, row, column, text);
        ErrorStep = channel;
        ok = false;
    };
    for (int i = 0; i < ZeroAdjustRangeCount(m_model); ++i) {
        const int32_t value = c.ZeroAdjValue[static_cast<size_t>(i)];
        if (value < -50000000 || value > 50000000)
            fail(kFcZeroList, i, 2, kZeroAdjustRange);
    }
    for (int i = 0; HasLowPower(m_model) && i < 4; ++i) {
        const int32_t value = c.LpZeroAdjValue[static_cast<size_t>(i)];
        if (value < -5000000 || value > 5000000)
            fail(kFcZeroList, i, 2, kZeroAdjustRange);
    }
    const auto item = [&](int control, const std::string& text) { fail(control, 0, 0, text); };
    (void)CheckConditionNumbers(c, item); // failures are recorded through item
    if (HasAtc(m_model))
        // Its errors are collected by `item`.
        (void)CheckAtcNumbers(m_model, c, [&](int, const std::string& text) { item(kMcAtcSettings, text); });
    // Its errors are collected by `item`.
    (void)CheckLimits(c, { kMcStepList, channel, kScUpper }, { kMcStepList, channel, kScLower },
        [&](const LimitPlace& at, const std::string& text) { fail(at.Control, at.Row, at.Column, text); });
    return ok; // every failure is recorded through fail
}

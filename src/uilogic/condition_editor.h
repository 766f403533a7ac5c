#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "acquisition/process_data.h"
#include "base/user_prompt.h"
#include "settings/int_field.h"
#include "settings/meas_set_data.h"
#include "uilogic/condition_logic.h"

// Control numbers of the front settings page; the MUX page gives its condition controls the same
// numbers.
enum FrontControl : int {
    kFcRange = 1011,
    kFcSpeed = 1012,
    kFcOvc = 1015,
    kFcHighAccuracy = 1016,
    kFcLowPower = 1017,
    kFcContactCheck = 1018,
    kFcAutoHold = 1019,
    kFcContactImprove = 1020,
    kFcAverage = 1021,
    kFcComparator = 1023,
    kFcDelay = 1024,
    kFcDeltaT = 1025,
    kFcTc = 1026,
    kFcScaling = 1027,
    kFcUnitKind = 1028,
    kFcStatistics = 1029,
    kFcBin = 1030,
    kFcSelfCalb = 1031,
    kFcMeasCurrLow = 1032,
    kFcAvgCount = 1076,
    kFcDelayTime = 1079,
    kFcCompUpper = 1083,
    kFcUpperUnit = 1084,
    kFcLowerUnit = 1087,
    kFcDtT1 = 1093,
    kFcDtK = 1099,
    kFcTcT0 = 1101,
    kFcTcAlpha = 1104,
    kFcScalingA = 1106,
    kFcScalingB = 1108,
    kFcUnitText = 1110,
    kFcBinList = 1113,
    kFcZeroList = 1115,
    kFcDtR1 = 1128,
    kFcCompLower = 1131,
    kFcOverRangeError = 1166,
    kFcPureResistance = 1167,
    kFcCurrentErrorMode = 1171,
    kFcBeepTone0 = 1005,
    kFcBeepCount0 = 1006,
    kFcBeepTone1 = 1007,
    kFcBeepCount1 = 1008,
    kFcBeepTone2 = 1009,
    kFcBeepCount2 = 1010,
};

// What a page shows of the one measurement condition it edits; each page's view adds its own.
struct ConditionView {
    using ZeroRow = ZeroAdjRow;
    int RangeChoice = 0; // 0 "AUTO", n the range n - 1
    int CompChoice = 0; // 0 "OFF", 1 "ABS", 2 "REF%" (3 "CH1" on the MUX page)
    std::string OvcCaption = "OVC";
    std::map<int, int> Checks; // check boxes and drop lists by control number
    std::map<int, std::string> Texts; // edits and unit labels by control number
    std::map<int, bool> Enabled;
    std::vector<ZeroRow> Zero;
};

inline constexpr const char* kChangeInvalid = "The setting change becomes invalid";

// The texts of a condition's comparator limits at a range, and the unit of the limits.
struct LimitTexts {
    std::string Upper, Lower, Unit;
};
LimitTexts ShowLimitTexts(const MeasCondition& c, int32_t model, int range);

// Where a refused comparator limit is reported: its control, list row and column.
struct LimitPlace {
    int Control = 0;
    int Row = 0;
    int Column = 0;
};
// Checks a condition's comparator limits (a REF% reference below 100 raised first): every failure
// is reported; true when all pass.
[[nodiscard]] bool CheckLimits(MeasCondition& c, const LimitPlace& upperAt, const LimitPlace& lowerAt,
    const std::function<void(const LimitPlace& at, const std::string& text)>& fail);

// Where a refused entry is reported: its control, list row and column, and the message.
using PageFault = std::function<void(int control, int row, int column, const std::string& text)>;

// The rules of one measurement condition as a page edits it: the front page edits its one
// condition, the MUX page the condition of its current step, both through this class. It works on
// the page's condition and view; the page keeps what is its own (BIN, statistics, the step list).
class CConditionEditor {
public:
    // sayDeclined: a declined zero-adjust clear question is followed by kChangeInvalid (the MUX page).
    CConditionEditor(int32_t model, IUserPrompt& prompt, MeasCondition& condition, ConditionView& view, PageFault fail,
        bool sayDeclined);
    CConditionEditor(const CConditionEditor&) = delete;
    CConditionEditor& operator=(const CConditionEditor&) = delete;

    bool LowPowerApplies() const { return ::LowPowerApplies(m_cond, m_model); }
    int StoredRange() const { return ::StoredRange(m_cond, m_model); }
    // The range the limits are shown at: the chosen one, else the stored one.
    int ShownRange() const { return m_view.RangeChoice > 0 ? m_view.RangeChoice - 1 : StoredRange(); }
    RangeContext Context() const { return CProcessData::ContextOf(m_cond, m_model); }
    // Ranges of the range choice (without "AUTO") and entries of the zero-adjust set in use.
    int RangeCount() const;
    int ZeroAdjCount() const;
    std::array<int32_t, kZeroAdjSlots>& ZeroOn();
    std::array<int32_t, kZeroAdjSlots>& ZeroValue();

    // The range choice and contact check shown from the condition, and stored back into it.
    void ShowRangeChoice();
    void CollectRange();
    // The zero-adjust rows: the chosen range's entry, or every entry from lowestEntry under AUTO.
    void BuildZeroAdjList(int lowestEntry);
    void ShowZeroAdjust();
    void EditZeroCell(int row, const std::string& text);
    void CheckZeroRow(int row, bool on);
    // Takes the zero-adjust rows; a refused cell keeps the operator's text for the page check.
    void EndZeroEdit();
    [[nodiscard]] bool CollectZeroAdjust();
    // The question before a change that invalidates the zero-adjust values; false when declined.
    [[nodiscard]] bool ConfirmZeroAdjustClear();

    void ShowNumbers();
    [[nodiscard]] bool ReadTexts();
    // A keystroke in the user unit: a character outside 0-9, A-z and "_" empties the edit with a
    // message (false); a unit that fits is taken into the condition.
    bool TypeUnitText(const std::string& text);
    // The user unit's length, and the unit taken into the condition.
    [[nodiscard]] bool CollectUnitText();
    // Restores the numeric edits as typed when they did not read, after a redisplay.
    void KeepTyped(bool textsRead, const std::map<int, std::string>& typed);

    // The condition's own check boxes (low power, pure resistance, OVC, low measuring current,
    // contact check); false for any other control.
    [[nodiscard]] bool SetConditionCheck(int control, bool on);
    // The exclusions of Delta T, TC and A-TC (and of the comparator they turn off): the state of the
    // condition, and the state the exclusion rules leave applied back, the refusal shown.
    ExclusionState Exclusions() const;
    void ApplyExclusion(const std::string& refusal, const ExclusionState& state);
    // The enable rules of the condition's controls on every page.
    void ControlStates(std::map<int, bool>& on) const;

    // The comparator limits: the texts the operator changed read into the counts (a text left
    // alone keeps its count: a clipped display such as 99999.9 must not be read back as the limit),
    // and the limits checked. Failures are reported at upperAt/lowerAt with the page's row.
    // The front page raises a REF% reference below 100 as soon as it is read, the MUX page when it
    // checks its channels.
    LimitTexts ShowLimits();
    [[nodiscard]] bool ReadLimits(const std::string& upper, const std::string& lower, const LimitPlace& upperAt,
        const LimitPlace& lowerAt, bool raiseReference);

private:
    int32_t m_model;
    IUserPrompt& m_prompt;
    MeasCondition& m_cond;
    ConditionView& m_view;
    PageFault m_fail;
    bool m_sayDeclined;
    std::string m_shownUpper, m_shownLower;
};

// The setting a condition's check box or drop list is bound to; null for any other control.
CIntField BoundConditionSetting(MeasCondition& c, int control);

// "%s : %s" of a message head and its range text.
std::string JoinMessage(const std::string& head, const std::string& text);

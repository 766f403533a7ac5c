/*
 * Builds the measurement settings dialog's button captions from the model's family name. It also
 * merges the MUX page's portion and the front page into one record. The over-range error output
 * and the current error mode exist on both pages and are kept equal, following the page in use.
 */
#include "uilogic/meas_set_logic.h"

#include "settings/model_info.h"

std::string LoadButtonCaption(int32_t model)
{
    return "Load from " + ModelFamilyName(model);
}

std::string SendButtonCaption(int32_t model)
{
    return "Send to " + ModelFamilyName(model);
}

std::string CompareButtonCaption(int32_t model)
{
    return "Compare with " + ModelFamilyName(model);
}

MeasSetData BuildSettingsBlock(
    int32_t model, int32_t muxSelected, const MeasSetData& muxPortion, const FrontSetData& front)
{
    // Every field but ModelCode, MuxOn and Front comes from the MUX portion.
    MeasSetData block = muxPortion;
    block.ModelCode = model;
    block.MuxOn = muxSelected;
    block.Front = front;
    // The chosen page's copies of the two shared values overwrite the other page's, so both copies
    // agree in the record that is returned.
    if (muxSelected != 0) {
        block.Front.OverRangeError = block.MuxOverRangeError;
        block.Front.CurrentErrorMode = block.MuxCurrentErrorMode;
    } else {
        block.MuxOverRangeError = block.Front.OverRangeError;
        block.MuxCurrentErrorMode = block.Front.CurrentErrorMode;
    }
    return block;
}

void CarrySharedValues(bool toMux, MeasSetData& muxPortion, FrontSetData& front)
{
    // Moving to the MUX page copies the front page's values into the MUX portion; moving back
    // copies them the other way.
    if (toMux) {
        muxPortion.MuxOverRangeError = front.OverRangeError;
        muxPortion.MuxCurrentErrorMode = front.CurrentErrorMode;
    } else {
        front.OverRangeError = muxPortion.MuxOverRangeError;
        front.CurrentErrorMode = muxPortion.MuxCurrentErrorMode;
    }
}

// A model is one row of the model table: a row added here, and a row changed here, is followed by
// the pages, the commands and the simulator without any other change.
#include <gtest/gtest.h>

#include "commands/command_rig.h"
#include "commands/mux_channel_list.h"
#include "commands/record_compare.h"
#include "commands/test_records.h"
#include "settings/model_info.h"
#include "sim/model_table.h"
#include "uilogic/front_page_logic.h"
#include "uilogic/mux_page_logic.h"

namespace {

constexpr int32_t kNewCode = 4096;

// The VX6208's abilities under another code, name and MUX instrument name.
ModelInfo NewRow()
{
    ModelInfo row = ModelInfoOf(kModelVx6208);
    row.Code = kNewCode;
    row.Name = "VX6209";
    row.MuxInstrument = "VX6209";
    return row;
}

} // namespace

TEST(ModelRows, ANewRowIsFollowedByThePagesTheCommandsAndTheSimulator)
{
    RegisterModel(NewRow());
    EXPECT_EQ(ModelCodeOfName("VX6209"), kNewCode);
    EXPECT_TRUE(SameModelFamily(kNewCode, kModelVx6208));

    // The pages: every control and row as for the model it copies, its own instrument name.
    CRecordingPrompt prompt;
    CFrontPageLogic front(kNewCode, prompt);
    CFrontPageLogic frontOf(kModelVx6208, prompt);
    EXPECT_EQ(front.View().RangeItems, frontOf.View().RangeItems);
    EXPECT_EQ(front.View().Enabled, frontOf.View().Enabled);
    EXPECT_EQ(front.View().OvcCaption, "A-OVC");
    CMuxPageLogic mux(kNewCode, prompt);
    CMuxPageLogic muxOf(kModelVx6208, prompt);
    EXPECT_EQ(mux.View().Enabled, muxOf.View().Enabled);
    EXPECT_TRUE(mux.View().Enabled.at(kMcAtc));
    EXPECT_FALSE(mux.View().Enabled.at(kFcLowPower));
    EXPECT_EQ(mux.View().InstChoices, "VX6209;EXT;");
    EXPECT_EQ(mux.View().Steps[0].Cells[kScInst], "VX6209");
    mux.EndStepEdit(0, kScInst, "VX6209", 0);
    EXPECT_EQ(mux.StepPins().Inst, 0);

    // The commands and the simulator: a whole MUX record with its A-TC settings survives the
    // instrument that names itself so.
    EXPECT_EQ(CCommunicateMeasData::FrontList(kNewCode), CCommunicateMeasData::FrontList(kModelVx6208));
    EXPECT_EQ(ChannelFieldCount(kNewCode), ChannelFieldCount(kModelVx6208));
    const SimModel simulated = ModelByName("VX6209");
    EXPECT_EQ(simulated.Code, kNewCode);
    EXPECT_TRUE(simulated.Mux && simulated.Extended && simulated.AdvancedOvc && !simulated.LowPower);
    SSimRig rig("VX6209");
    ASSERT_TRUE(rig.Started);
    MeasSetData sent = MakeMuxRecord(kNewCode, 0);
    CCommunicateMeasData transfer(rig.Prompt, rig.Link);
    ASSERT_TRUE(transfer.WriteAll(sent));
    MeasSetData read = DefaultRecord(kNewCode);
    ASSERT_TRUE(transfer.ReadAll(read));
    for (const int32_t table : { 0, 1 }) { // names live in settings files, not in the instrument
        for (size_t k = 0; k < kMuxChannels; ++k)
            read.Pins(table)[k].Name = sent.Pins(table)[k].Name;
    }
    ExpectSameRecord(sent, read, "VX6209");
    EXPECT_TRUE(rig.Prompt.Texts.empty());
}

TEST(ModelRows, AChangedRowChangesWhatThePagesOffer)
{
    // The same row with the low-power measurement and without the extended numbering and A-TC.
    ModelInfo row = NewRow();
    row.Extended = false;
    row.Atc = false;
    row.LowPower = true;
    RegisterModel(row);
    CRecordingPrompt prompt;
    CFrontPageLogic front(kNewCode, prompt);
    EXPECT_EQ(front.RangeCount(), HighestRangeIndex(kModelVx6207, front.Front.Cond.HighAccuracy100M != 0) + 1);
    EXPECT_TRUE(front.View().Enabled.at(kFcLowPower));
    CMuxPageLogic mux(kNewCode, prompt);
    EXPECT_FALSE(mux.View().Enabled.at(kMcAtc));
    EXPECT_EQ(ChannelFieldCount(kNewCode), ChannelFieldCount(kModelVx6207_02));
    EXPECT_EQ(ModelByName("VX6209").ZeroAdjustRanges, ZeroAdjustRangeCount(kModelVx6207));
}

/*
 * Tests the self-check flow and the panel save and read helpers against CHostRig, a host linked to
 * a simulated instrument. SelfCheckResultText turns the reply to the self-test query into the
 * operator's text. RunSelfCheck asks through the prompt first, sends only on yes, shows that text
 * and calls the Busy and Done hooks once each. The panel tests save names with SavePanel, read
 * them back with ReadPanelNames, and check the messages for a wrong model and for invalid names;
 * the link is closed after each operation.
 */
#include <gtest/gtest.h>

#include "host/host_rig.h"
#include "host/panel_names.h"
#include "host/self_check.h"

TEST(SelfCheck, ResultTextsFollowTheReplyBits)
{
    // The reply is a bit field, and each set bit that has a text adds one detail line: 5 sets two
    // bits and gives two lines, in bit order.
    const std::string header = "Self check result : ERROR\n Detail:\n";
    EXPECT_EQ(SelfCheckResultText("0", true), "Self check result : PASS\n");
    EXPECT_EQ(SelfCheckResultText("5", true), header + "  /CPU ROM Error\n  /Memory Error\n");
    // Negative values and values such as 200 give the single Unknown Error line.
    EXPECT_EQ(SelfCheckResultText("-1", true), header + "  /Unknown Error\n");
    EXPECT_EQ(SelfCheckResultText("200", true), header + "  /Unknown Error\n");
    // 16 sets a bit with no detail text: the result is still ERROR, with an empty detail list.
    EXPECT_EQ(SelfCheckResultText("16", true), header);
    // False as the second argument means the query itself failed; the reply text is then not
    // looked at.
    EXPECT_EQ(SelfCheckResultText("", false), "Failed to execute Self-Check.");
    // Only a whole integer is a result; anything else is no answer, never a pass.
    for (const char* garbled : { "", "#@!", "0x", "5 errors", "1.5" })
        EXPECT_EQ(SelfCheckResultText(garbled, true), "Failed to execute Self-Check.") << garbled;
}

TEST(SelfCheck, AGarbledReplyFailsAndTheLinkEndsClosed)
{
    const struct {
        const char* Garble;
        const char* Text;
    } cases[] = {
        { "*TST?", "Failed to execute Self-Check." },
        { "", "Self check result : PASS\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Garble);
        SimOptions options;
        options.Model = "VX6207";
        options.GarbleReplyTo = c.Garble;
        CHostRig rig(options);
        // Answers yes to every question and records every text shown.
        CRecordingPrompt prompt(true);
        int busy = 0;
        int done = 0;
        SelfCheckHooks hooks;
        hooks.Busy = [&] {
            EXPECT_EQ(rig.CountReceived("*TST?"), 0U); // the window is busy before the test is sent
            ++busy;
        };
        hooks.Done = [&] { ++done; };
        // RunSelfCheck returns true once the operator agreed, even when the result shown is a
        // failure.
        EXPECT_TRUE(RunSelfCheck(*rig.Controller, rig.Link, rig.Data, prompt, hooks));
        EXPECT_EQ(prompt.Texts.back(), c.Text);
        EXPECT_EQ(busy, 1);
        EXPECT_EQ(done, 1);
        // Garbled or not, the link is closed when the check is over.
        EXPECT_FALSE(rig.Link.IsOpen);
    }
}

TEST(SelfCheck, AnsweringNoSendsNothing)
{
    SimOptions options;
    options.Model = "VX6207";
    // The simulator answers 8, which the result text names as Blown Fuse.
    options.SelfTestResult = 8;
    CHostRig declined(options);
    CRecordingPrompt no(false);
    // Declining returns false before anything is sent, not even the connect sequence.
    EXPECT_FALSE(RunSelfCheck(*declined.Controller, declined.Link, declined.Data, no));
    EXPECT_TRUE(declined.Sim.ReceivedLines().empty());

    CHostRig rig(options);
    CRecordingPrompt yes(true);
    EXPECT_TRUE(RunSelfCheck(*rig.Controller, rig.Link, rig.Data, yes));
    // The prompt records the question and the result, in that order.
    EXPECT_EQ(yes.Texts,
        (std::vector<std::string> { "Execute self-check?", "Self check result : ERROR\n Detail:\n  /Blown Fuse\n" }));
    EXPECT_FALSE(rig.Link.IsOpen);
}

TEST(Panels, NamesAreReadAndSavedPanelsShowUp)
{
    SimOptions options;
    options.Model = "VX6207-02";
    CHostRig rig(options);
    CRecordingPrompt prompt;
    // As the command sent shows, MUX panel 0 is saved under number 31, and ReadPanelNames stores
    // it at index 30.
    ASSERT_TRUE(SavePanel(rig.Link, PanelNumber(0, true), "LINE_3_OVEN_EXTRA", prompt));
    ASSERT_TRUE(SavePanel(rig.Link, PanelNumber(29, false), "Bench", prompt));
    // The simulator reads the line on its own thread: wait for it rather than race the close.
    const std::string named = ":SYSTem:PANel:NAME 31,\"LINE_3_OVEN_EXTRA\"";
    EXPECT_TRUE(rig.Host.Pump([&] { return rig.CountReceived(named) >= 1; }, 5000));
    // Exactly once: the name is sent a single time.
    EXPECT_EQ(rig.CountReceived(named), 1U);
    PanelNames panels;
    // 10 is the model code with a MUX (kMux in the settings tests), matching the simulated model.
    ASSERT_TRUE(ReadPanelNames(rig.Link, 10, true, panels, prompt));
    EXPECT_EQ(panels.Names[29], "Bench");
    // Used is 1 for a panel that was saved and 0 for one that was not.
    EXPECT_EQ(panels.Used[29], 1);
    EXPECT_EQ(panels.Used[0], 0);
    EXPECT_EQ(panels.Names[30], "LINE_3_OVEN_EXTRA");
    EXPECT_FALSE(rig.Link.IsOpen);
    // A successful save and read show no text at all.
    EXPECT_TRUE(prompt.Texts.empty());
    // A model code other than the connected instrument's fails with the model mismatch message.
    EXPECT_FALSE(ReadPanelNames(rig.Link, 2048, false, panels, prompt));
    EXPECT_EQ(prompt.Texts.front(), "The model setting and the model of the connection destination are different.");
}

TEST(Panels, AFailedSaveTellsAndLeavesTheLinkClosed)
{
    SimOptions options;
    options.Model = "VX6207";
    // The false argument leaves no instrument reachable, so the save cannot even connect.
    CHostRig unreachable(options, false);
    CRecordingPrompt prompt;
    EXPECT_FALSE(SavePanel(unreachable.Link, 1, "Bench", prompt));
    EXPECT_EQ(prompt.Texts, std::vector<std::string> { "Failed to save panel information." });

    // The instrument hangs up after the first line: the name cannot be sent any more.
    options.CloseAfterLines = 1;
    CHostRig rig(options);
    ASSERT_TRUE(rig.Link.Open());
    ASSERT_TRUE(rig.Link.SendCommand("*CLS"));
    ASSERT_NE(rig.Link.WaitForInput(5000), WaitResult::Timeout); // the hang-up arrives as end of input
    prompt.Texts.clear();
    // The link is already open, but the instrument hung up; the send fails, says so once and
    // closes the link.
    EXPECT_FALSE(SendPanelSave(rig.Link, 2, "Bench", prompt));
    EXPECT_EQ(prompt.Texts, std::vector<std::string> { "Failed to save panel information." });
    EXPECT_FALSE(rig.Link.IsOpen);
}

TEST(Panels, MuxPanelsNeedAMuxModelAndNamesAreChecked)
{
    SimOptions options;
    options.Model = "VX6207";
    CHostRig rig(options);
    CRecordingPrompt prompt;
    PanelNames panels;
    // Asking for MUX panels with a model code without a MUX fails with the single MUX message.
    EXPECT_FALSE(ReadPanelNames(rig.Link, 8, true, panels, prompt));
    EXPECT_EQ(prompt.Texts, std::vector<std::string> { "MUX is unsupported." });
    // CheckPanelName returns an empty text for a valid name and a message otherwise: a space is
    // refused, while an underscore is accepted.
    EXPECT_EQ(CheckPanelName(""), "Panel name not entered.");
    EXPECT_EQ(CheckPanelName("bad name"), "Please use 0-9 or A-z.");
    EXPECT_EQ(CheckPanelName("Line_3"), "");
}

// A message box runs a nested message loop: worker messages handled inside it must not repeat
// the message or disturb the stop that follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "host/host_rig.h"

namespace {

constexpr int kMarker = 500;

// Records every text; while the first "Failed to save data." is shown, it serves the message
// loop as a message box would, while another thread keeps posting worker messages.
class CNestingPrompt final : public IUserPrompt {
public:
    explicit CNestingPrompt(CHeadlessHost& host)
        : m_host(host)
    {
    }
    void ShowMessage(const std::string& text) override
    {
        Texts.push_back(text);
        if (text.rfind(kFailedToSaveData, 0) != 0 || Nested)
            return;
        Nested = true;
        std::thread worker([this] {
            const MeasResultMsg result { "+1.00000E+00,IN", 7, true, false };
            for (NotifyMessage message : std::initializer_list<NotifyMessage> {
                     result, MeasIntervalMsg {}, result, MeasEndMsg {}, NotifyMessage::Host(kMarker) })
                m_host.Post(std::move(message));
        });
        (void)m_host.Pump([this] { return MarkerSeen; }, 20000); // the test checks the marker
        worker.join();
    }
    bool AskYesNo(const std::string&) override { return true; }
    bool AskOkCancel(const std::string&) override { return true; }

    std::vector<std::string> Texts;
    bool Nested = false;
    bool MarkerSeen = false;

private:
    CHeadlessHost& m_host;
};

} // namespace

TEST(WindowReentry, AWriteFailureIsToldOnceWhileMessagesKeepComing)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to fail writes with";
    for (const CaptureMethod method : { CaptureMethod::Interval, CaptureMethod::Trigger }) {
        SimOptions options;
        options.Model = "VX6207";
        options.TriggerEveryMs = method == CaptureMethod::Trigger ? 5 : 0;
        CHostRig rig(options);
        CNestingPrompt prompt(rig.Host);
        rig.Controller
            = std::make_unique<CMeasController>(rig.Config, rig.Data, rig.Link, prompt, rig.Sink, rig.Host, rig.Host);
        rig.Host.SetHandlers(
            [&](const NotifyMessage& message) {
                if (const auto* marker = message.As<HostMsg>(); marker != nullptr && marker->Id == kMarker)
                    prompt.MarkerSeen = true;
                else
                    rig.Controller->HandleMessage(message);
            },
            [&](int id) { rig.Controller->OnTimer(id); });
        rig.Request.FilePath = "/dev/full"; // opens, but every write fails
        rig.Request.Method = method;
        rig.Request.Count = 50;
        ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
        ASSERT_TRUE(rig.RunUntilIdle());
        EXPECT_TRUE(prompt.Nested);
        EXPECT_EQ(std::count_if(prompt.Texts.begin(), prompt.Texts.end(),
                      [](const std::string& text) { return text.rfind(kFailedToSaveData, 0) == 0; }),
            1);
        EXPECT_EQ(std::count(prompt.Texts.begin(), prompt.Texts.end(), std::string(kFailedToCapture)), 0);
        EXPECT_TRUE(rig.Sink.Idle);
        EXPECT_FALSE(rig.Controller->Measuring());
        EXPECT_EQ(rig.Controller->RowsRecorded(), 0);
    }
}

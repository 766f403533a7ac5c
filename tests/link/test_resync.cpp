// Resynchronising the line after a reply went missing, against the simulator: a reply that comes
// late is thrown away and never taken for the answer to the next request.
#include <gtest/gtest.h>

#include "link/resync.h"
#include "sim/simulator.h"

namespace {

bool OpenTo(CInstrumentLink& link, const CSimulator& sim)
{
    link.Interface = InterfaceKind::Lan;
    link.IpAddress = 0x7F000001;
    link.TcpPort = sim.TcpPort();
    return link.Open();
}

} // namespace

TEST(Resync, ALateReplyIsDiscardedAndTheNextRequestGetsItsOwnAnswer)
{
    struct Case {
        const char* Name;
        SimOptions Options;
        ResyncResult Expected;
    };
    SimOptions late; // the late reply has a comma, as the identity has
    late.DelayReplyTo = ":FETCh?";
    late.DelayReplyMs = 300;
    SimOptions trickling = late; // the late reply's line is complete before the identity begins
    trickling.Trickle = true;
    SimOptions slow = late; // every reply slow as well: the identity takes its time to come back
    slow.LatencyMs = 120;
    SimOptions mute = late; // the identity is never answered
    mute.DropReplyTo = "*idn?";
    SimOptions closing = late; // the connection goes away after the late request
    closing.CloseAfterLines = 2;
    const Case cases[] = {
        { "late", late, ResyncResult::InStep },
        { "trickling", trickling, ResyncResult::InStep },
        { "slow", slow, ResyncResult::InStep },
        { "mute", mute, ResyncResult::NoConfirmation },
        { "closing", closing, ResyncResult::Broken },
    };
    for (const Case& c : cases) {
        CSimulator sim(c.Options);
        ASSERT_TRUE(sim.StartTcp(0)) << c.Name;
        CInstrumentLink link;
        ASSERT_TRUE(OpenTo(link, sim)) << c.Name;
        ASSERT_TRUE(link.SendCommand(":FETCh? LIMit")) << c.Name;
        bool timedOut = false;
        (void)link.ReceiveReply(timedOut, 100); // the reply is made to go missing
        ASSERT_TRUE(timedOut) << c.Name;
        EXPECT_TRUE(link.OutOfStep()) << c.Name;
        int roundTripMs = -1;
        ResyncBounds bounds;
        bounds.TotalMs = 3000;
        EXPECT_EQ(Resynchronise(link, bounds, roundTripMs), c.Expected) << c.Name;
        if (c.Expected != ResyncResult::InStep)
            continue;
        EXPECT_FALSE(link.OutOfStep()) << c.Name;
        EXPECT_GE(roundTripMs, c.Options.LatencyMs) << c.Name;
        // In step: the next reply answers the next request, not the late one, and nothing of the
        // identity was left over to be thrown away.
        ASSERT_TRUE(link.SendCommand("*idn?")) << c.Name;
        EXPECT_EQ(link.ReceiveReply(timedOut, 1000).rfind("ZORVI,", 0), 0U) << c.Name;
        EXPECT_EQ(link.Unasked, 0U) << c.Name;
    }
}

TEST(Resync, ALineNobodyAskedForIsNoticedBeforeTheReadingIsTrusted)
{
    struct Case {
        const char* Name;
        int AfterMs; // -1: no line follows the reply
        const char* Stray; // empty: the reply again
        ConfirmResult Expected;
    };
    const Case cases[] = {
        { "nothing follows", -1, "", ConfirmResult::InStep },
        { "the reply doubled at once", 0, "", ConfirmResult::Unasked },
        { "the reply doubled 40 ms later", 40, "", ConfirmResult::Unasked },
        { "a reading after it", 20, "9.00000E+00,IN", ConfirmResult::Unasked },
        { "noise after it", 20, "#?", ConfirmResult::Unasked },
    };
    for (const Case& c : cases) {
        SimOptions options;
        options.DoubleReplyTo = c.AfterMs < 0 ? "" : ":FETCh?";
        options.DoubleAfterMs = c.AfterMs;
        options.StrayText = c.Stray;
        CSimulator sim(options);
        ASSERT_TRUE(sim.StartTcp(0)) << c.Name;
        CInstrumentLink link;
        ASSERT_TRUE(OpenTo(link, sim)) << c.Name;
        const uint32_t before = link.Unasked;
        ASSERT_TRUE(link.SendCommand(":FETCh? LIMit")) << c.Name;
        bool timedOut = false;
        const std::string reading = link.ReceiveReply(timedOut, 1000);
        EXPECT_EQ(reading.rfind("1.23457E-03,", 0), 0U) << c.Name << ": " << reading;
        ResyncBounds bounds;
        EXPECT_EQ(ConfirmInStep(link, bounds, before), c.Expected) << c.Name;
        // Whatever came, the line is in step again: the next reply is the next request's.
        ASSERT_TRUE(link.SendCommand("*idn?")) << c.Name;
        EXPECT_EQ(link.ReceiveReply(timedOut, 1000).rfind("ZORVI,", 0), 0U) << c.Name;
        EXPECT_FALSE(timedOut) << c.Name;
    }
}

// Recording a session with an instrument through the proxy and answering from the recording:
// the file format, which reply belongs to which request, and record -> replay end to end.
#include <cstdio>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include "sim/proxy_session.h"
#include "sim/recording.h"
#include "sim/replay_session.h"
#include "sim_fixture.h"

namespace {

// Appends the process id so runs of the test binary in separate processes use separate files.
// There is no separator, so "sim_bad_recording" with pid 1234 gives "...sim_bad_recording1234".
std::string TempPath(const char* name)
{
    return ::testing::TempDir() + name + std::to_string(::getpid());
}

// Binary mode keeps the "\r\n" line ends exactly as given. The temporary stream is closed at the
// end of the statement, so the file is complete before the next line reads it.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Notices of a simulator, collected for the test.
struct SNotices {
    // Guards Lines, so the handler and Taken can run at the same time.
    std::mutex Mutex;
    std::vector<std::string> Lines;
    // The returned callable captures this, so this object must stay alive for as long as the
    // simulator can call it.
    CSimulator::Notice Handler()
    {
        return [this](const std::string& line) {
            std::lock_guard lock(Mutex);
            Lines.push_back(line);
        };
    }
    // Returns a copy and does not clear the list. Later calls see every notice collected so far,
    // which is why the count at the end of the replay test includes the earlier notice.
    std::vector<std::string> Taken()
    {
        std::lock_guard lock(Mutex);
        return Lines;
    }
};

// The exchanges of a script: queries and settings, an unknown command, a chain, and a reply that
// comes late while the client goes on.
std::vector<std::string> RunScript(CSimClient& client)
{
    // The script yields nine replies in a fixed order: the six queries, one more after the rate
    // query, the *TST? answer and the line read last.
    std::vector<std::string> replies;
    for (const char* query : { "*IDN?", ":READ? LIMit", "bogus?", ":SAMP:RATE?", ":READ? LIMit", "*IDN?;*OPC?" }) {
        // "bogus?" gets no answer, so a 200 ms wait keeps the test short; its slot then holds
        // Query's no-reply text.
        replies.push_back(client.Query(query, std::string(query) == "bogus?" ? 200 : 3000));
        // A setting, which has no reply, is followed by a query, so the recording holds a request
        // with no answer between two answered ones.
        if (std::string(query) == ":SAMP:RATE?")
            replies.push_back(client.Send(":SAMP:RATE FAST") ? client.Query(":SAMP:RATE?") : "<send failed>");
    }
    // ":ADJust?" is sent without waiting for its answer, and "*TST?" is asked right after. The
    // reply that arrives later is read at the next line, so replay must keep the same order of
    // lines.
    replies.push_back(client.Send(":ADJust?") ? client.Query("*TST?") : "<send failed>");
    replies.push_back(client.ReadLine().value_or("<no reply>"));
    return replies;
}

} // namespace

TEST(SimRecording, EntriesSurviveTheirTextForm)
{
    // The entries cover empty bytes, backslashes and quotes, leading and trailing spaces, NUL,
    // DEL, 0xFF, CR and LF, and a time too large for 32 bits.
    const SimRecordEntry entries[] {
        { ERecordKind::Connect, 0, "" },
        { ERecordKind::Request, 12, "*idn?" },
        { ERecordKind::Request, 13, "" },
        { ERecordKind::Reply, 15, " a\\b \"c\"  " },
        { ERecordKind::Fragment, 99999999999, std::string("\x00\x7F\xFF\r\n", 5) },
    };
    for (const SimRecordEntry& entry : entries) {
        const std::string line = FormatRecordEntry(entry);
        // The file is read line by line, so a formatted entry must never contain a raw CR or LF.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        SimRecordEntry back;
        ASSERT_TRUE(ParseRecordEntry(line, back)) << line;
        EXPECT_EQ(back.Kind, entry.Kind) << line;
        EXPECT_EQ(back.Ms, entry.Ms) << line;
        EXPECT_EQ(back.Bytes, entry.Bytes) << line;
    }
    // Shows the exact form: kind sign, milliseconds in decimal, one space, then bytes. Bytes that
    // cannot be printed become \xHH with two uppercase hex digits, so CR and LF become \x0D\x0A.
    EXPECT_EQ(FormatRecordEntry(entries[4]), ". 99999999999 \\x00\\x7F\\xFF\\x0D\\x0A");
    SimRecordEntry entry;
    // Refused, in order: empty text, no time, unknown kind, no space after the kind, negative
    // time, no space before the bytes, unknown escape, one-digit hex escape, another unknown kind,
    // and a time that is not a number.
    for (const char* bad :
        { "", "> ", "? 1 x", ">1 x", "> -5 x", "> 1x", "< 1 \\q", "< 1 \\x4", "+ 1 text", "> ten x" })
        EXPECT_FALSE(ParseRecordEntry(bad, entry)) << bad;
}

TEST(SimRecording, MalformedFilesAreRefusedWithTheLine)
{
    const std::string path = TempPath("sim_bad_recording");
    WriteFile(path, "# comment\r\n> 0 *idn?\r\n\r\n< 1 ZORVI\r\nreply without kind\r\n");
    CSimulator sim(ModelOptions("VX6207"));
    std::string error;
    EXPECT_FALSE(sim.UseReplay(path, error));
    EXPECT_NE(error.find("line 5"), std::string::npos) << error;
    EXPECT_FALSE(sim.UseReplay(path + "-missing", error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
    // 70000 is above the largest port, 65535, so the target is refused even with no recording
    // path.
    EXPECT_FALSE(sim.UseProxy("70000", "", error));
#ifdef _WIN32
    const char* const unwritables[] = { "/nonexistent-folder/x.rec" }; // no full device to write to
#else
    // "/dev/full" opens but fails on write, so "cannot be written" must also cover a failed write,
    // not only a failed open.
    const char* const unwritables[] = { "/nonexistent-folder/x.rec", "/dev/full" };
#endif
    for (const char* unwritable : unwritables) {
        EXPECT_FALSE(sim.UseProxy("1", unwritable, error)) << unwritable;
        EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
    }
    std::remove(path.c_str());
}

TEST(SimRecording, ProxyTargetsNameAPortAndAHost)
{
    struct SCase {
        const char* Text;
        bool Valid;
        const char* Host;
        uint16_t Port;
    };
    // A bare number is a port on 127.0.0.1. An IPv6 host needs brackets, because "::1:8000" is
    // refused. An empty host or port, port 0, port 65536 and a port that is not a number are
    // refused.
    const SCase cases[] {
        { "5025", true, "127.0.0.1", 5025 },
        { "localhost:23", true, "localhost", 23 },
        { "192.168.0.1:23", true, "192.168.0.1", 23 },
        { "[::1]:8000", true, "::1", 8000 },
        { "::1:8000", false, "", 0 },
        { "host:", false, "", 0 },
        { ":23", false, "", 0 },
        { "0", false, "", 0 },
        { "65536", false, "", 0 },
        { "host:port", false, "", 0 },
    };
    for (const SCase& c : cases) {
        std::string host;
        uint16_t port = 0;
        // ASSERT stops the run at a wrong verdict, before host and port are compared.
        ASSERT_EQ(ParseProxyTarget(c.Text, host, port), c.Valid) << c.Text;
        if (c.Valid) {
            EXPECT_TRUE(host == c.Host && port == c.Port) << c.Text << " -> " << host << " " << port;
        }
    }
}

TEST(SimReplay, RepliesFollowTheLastRequestOfTheirConnection)
{
    const auto entry = [](ERecordKind kind, int64_t ms, const char* bytes) {
        return SimRecordEntry { kind, ms, bytes };
    };
    using K = ERecordKind;
    // A greeting before any request, a query nobody answered, a late answer after a quick one, two
    // lines for one query, a setting, bytes without a line end, and a second connection that asks
    // the same again.
    CReplayBook book({ entry(K::Reply, 0, "hello"), entry(K::Request, 0, "bogus?"), entry(K::Request, 5, ":ADJust?"),
        entry(K::Request, 6, "*TST?"), entry(K::Reply, 8, "0"), entry(K::Reply, 300, "1"),
        entry(K::Request, 310, ":READ?"), entry(K::Reply, 320, "A"), entry(K::Reply, 321, "B"),
        entry(K::Request, 330, ":SAMP:RATE FAST"), entry(K::Request, 340, "*IDN?"), entry(K::Fragment, 345, "ZOR"),
        entry(K::Connect, 400, ""), entry(K::Request, 410, "*TST?"), entry(K::Reply, 411, "5") });
    // Counts the seven requests. The "hello" reply comes before any request, so it belongs to none
    // and is not counted.
    EXPECT_EQ(book.Unused(), 7u);
    struct SCase {
        const char* Line;
        bool Found;
        std::vector<SimReplayStep> Steps;
    };
    // Replies attach to the last request before them on the same connection. Delays are measured
    // from the request, not from the previous reply: "*TST?" at 6 with replies at 8 and 300 gives
    // 2 and 294. A Reply gets "\r\n" added and a Fragment does not. Found with no steps means the
    // request was recorded but never answered. Each request is taken once, in order, so a third
    // "*TST?" finds nothing.
    const SCase cases[] {
        { "*TST?", true, { { 2, "0\r\n" }, { 294, "1\r\n" } } },
        { ":ADJust?", true, {} },
        { "bogus?", true, {} },
        { ":READ?", true, { { 10, "A\r\n" }, { 11, "B\r\n" } } },
        { ":SAMP:RATE FAST", true, {} },
        { "*IDN?", true, { { 5, "ZOR" } } },
        { "*TST?", true, { { 1, "5\r\n" } } },
        { "*TST?", false, {} },
        { "*idn?", false, {} },
    };
    for (const SCase& c : cases) {
        std::vector<SimReplayStep> steps;
        ASSERT_EQ(book.Take(c.Line, steps), c.Found) << c.Line;
        ASSERT_EQ(steps.size(), c.Steps.size()) << c.Line;
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_TRUE(steps[i].DelayMs == c.Steps[i].DelayMs && steps[i].Bytes == c.Steps[i].Bytes) << c.Line;
    }
    // All seven requests have now been taken.
    EXPECT_EQ(book.Unused(), 0u);
}

TEST(SimReplay, ARecordedSessionReplaysWithTheSameAnswers)
{
    const std::string path = TempPath("sim_session_recording");
    SimOptions options = ModelOptions("VX6207");
    // The zero adjust takes 30 ms, so the ":ADJust?" answer arrives late. The channel 1 limits
    // give ":READ? LIMit" a judgement to record.
    options.ZeroAdjustMs = 30;
    options.ChannelLimits[0] = { 1.0e-3, 2.0e-3 };
    std::vector<std::string> recorded;
    {
        CSimulator instrument(options);
        ASSERT_TRUE(instrument.StartTcp());
        CSimulator proxy(ModelOptions("VX6207"));
        std::string error;
        ASSERT_TRUE(proxy.UseProxy(std::to_string(instrument.TcpPort()), path, error)) << error;
        ASSERT_TRUE(proxy.StartTcp());
        CSimClient client;
        ASSERT_TRUE(client.ConnectTcp(proxy.TcpPort()));
        recorded = RunScript(client);
        EXPECT_EQ(proxy.ReceivedLines(), instrument.ReceivedLines()); // forwarded unchanged
    }
    ASSERT_EQ(recorded.size(), 9u);
    EXPECT_EQ(recorded[0], "ZORVI,VX6207,123456,1.00");
    // Compares only from the first comma on, so the measured value before it may differ.
    EXPECT_EQ(recorded[1].substr(recorded[1].find(',')), ",IN");
    EXPECT_EQ(recorded[2], "<no reply>");
    EXPECT_EQ(recorded[4], "FAST");
    EXPECT_EQ(recorded[8], "0");

    CSimulator replay(ModelOptions("VX6207"));
    SNotices notices;
    replay.SetNotice(notices.Handler());
    std::string error;
    ASSERT_TRUE(replay.UseReplay(path, error)) << error;
    ASSERT_TRUE(replay.StartTcp());
    CSimClient client;
    ASSERT_TRUE(client.ConnectTcp(replay.TcpPort()));
    // Every request of the script is found, so no notice is given, as checked next.
    EXPECT_EQ(RunScript(client), recorded);
    EXPECT_TRUE(notices.Taken().empty());
    // The recording holds nothing more: the replay stays silent and says which request it was.
    ASSERT_TRUE(client.Send("*IDN?"));
    EXPECT_FALSE(client.ReadLine(200).has_value());
    EXPECT_EQ(notices.Taken(), std::vector<std::string> { "replay: no recorded answer for \"*IDN?\"" });
    // Each client that connects is served the whole recording again.
    client.Close();
    // Each new connection is served the recording from its start, so two more clients get the same
    // nine replies.
    for (int again = 0; again < 2; ++again) {
        CSimClient next;
        ASSERT_TRUE(next.ConnectTcp(replay.TcpPort()));
        EXPECT_EQ(RunScript(next), recorded) << "client " << again + 2;
    }
    // Taken does not clear the list, so the one earlier notice is still counted here.
    EXPECT_EQ(notices.Taken().size(), 1U); // no request of theirs went unanswered
    std::remove(path.c_str());
}

TEST(SimProxy, AnUnreachableInstrumentClosesTheClientAndSaysSo)
{
    // A port nothing listens on: taken from a simulator that is gone again.
    uint16_t freePort = 0;
    {
        // Leaving the block ends this simulator, so its port no longer has a listener.
        CSimulator gone(ModelOptions("VX6207"));
        ASSERT_TRUE(gone.StartTcp());
        freePort = gone.TcpPort();
    }
    CSimulator proxy(ModelOptions("VX6207"));
    SNotices notices;
    proxy.SetNotice(notices.Handler());
    std::string error;
    ASSERT_TRUE(proxy.UseProxy("127.0.0.1:" + std::to_string(freePort), "", error)) << error;
    ASSERT_TRUE(proxy.StartTcp());
    CSimClient client;
    ASSERT_TRUE(client.ConnectTcp(proxy.TcpPort()));
    // The proxy cannot connect onward, so it closes the client's connection.
    EXPECT_TRUE(client.PeerClosed());
    const std::vector<std::string> said = notices.Taken();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("cannot reach the instrument at 127.0.0.1:"), std::string::npos) << said[0];
}

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <utility>

#include "link/instrument_link.h"
#include "link/port_source.h"
#include "link/test_peer.h"
#include "temp_folder.h"

namespace {

enum class Transport { Tcp, Pty };

// A link opened to a peer the test plays: over loopback TCP or over a pseudo-terminal.
class LinkTest : public ::testing::TestWithParam<Transport> {
protected:
    void SetUp() override
    {
        if (GetParam() == Transport::Tcp) {
            m_link.Interface = InterfaceKind::Lan;
            m_link.IpAddress = CLoopbackListener::Address();
            m_link.TcpPort = m_listener.Port();
            ASSERT_TRUE(m_link.OpenPort("", 0));
            m_peerFd = m_listener.Accept();
            ASSERT_GE(m_peerFd, 0);
            m_linkEnd = TestOtherEnd(m_peerFd);
        } else {
            VX_REQUIRE_PTY();
            m_link.Interface = InterfaceKind::Com;
            ASSERT_TRUE(m_link.OpenPort(m_pty.SlavePath(), 9600));
            m_peerFd = m_pty.Master();
        }
        ASSERT_TRUE(m_link.IsOpen);
    }
    void TearDown() override
    {
        m_link.Close();
        if (GetParam() == Transport::Tcp && m_peerFd >= 0)
            TestClose(m_peerFd);
    }

    // Sends a command and checks that the peer received exactly that line.
    void SendAndExpect(const std::string& command)
    {
        ASSERT_TRUE(m_link.SendCommand(command));
        EXPECT_EQ(ReadFor(m_peerFd, 2000, "\n"), command + "\r\n");
    }

    bool PollUntilLine()
    {
        return WaitUntil([this] { return m_link.PollLine(); }, 2000);
    }

    // Bytes sent to the link that it has not read yet; -1 when that cannot be seen.
    long UnreadByLink() const { return GetParam() == Transport::Tcp ? TestUnread(m_linkEnd) : m_pty.UnreadAtSlave(); }

    // Waits until the link has read all that was written to it. Checked from the next tick on, not
    // at once: a pseudo-terminal hands written bytes to its reading side a moment later.
    bool WaitUntilLinkHasRead() const
    {
        bool first = true;
        return WaitUntil([&] { return !std::exchange(first, false) && UnreadByLink() == 0; }, 2000);
    }

    CLoopbackListener m_listener;
    CPtyPair m_pty;
    CInstrumentLink m_link;
    int m_peerFd = -1;
    int m_linkEnd = -1; // the link's own socket, to see what it has read
};

TEST_P(LinkTest, QueryGetsTheReplyWithoutItsTerminator)
{
    SendAndExpect(":RES:RANG?");
    ASSERT_TRUE(WriteAll(m_peerFd, "1.00000E+00\r\n"));
    bool timedOut = true;
    EXPECT_EQ(m_link.ReceiveReply(timedOut, 1000), "1.00000E+00");
    EXPECT_FALSE(timedOut);
}

TEST_P(LinkTest, ReplySplitAcrossChunksIsJoinedAndEachChunkRestartsTheTimeOut)
{
    if (UnreadByLink() < 0)
        GTEST_SKIP() << "what the link has read cannot be seen on this platform";
    SendAndExpect("*idn?");
    constexpr int kTimeoutMs = 400;
    // The first chunk waits before the reply wait begins: once the link has read it, the wait is on.
    std::string sent = "ZORVI,";
    ASSERT_TRUE(WriteAll(m_peerFd, sent));
    ASSERT_TRUE(WaitUntil([this] { return UnreadByLink() > 0; }));
    // Then chunk after chunk, each as soon as the link has read the one before: never silent for
    // long, yet longer in all than the time-out (and within the limit of the whole reply).
    std::thread peer([this, &sent] {
        if (!WaitUntilLinkHasRead())
            return;
        const auto waitBegun = std::chrono::steady_clock::now();
        for (int i = 0; std::chrono::steady_clock::now() - waitBegun < std::chrono::milliseconds(kTimeoutMs * 5 / 4);
             ++i) {
            const std::string chunk = std::to_string(i) + ",";
            if (!WriteAll(m_peerFd, chunk) || !WaitUntilLinkHasRead())
                return;
            sent += chunk;
        }
        (void)WriteAll(m_peerFd, "\r\n"); // the test checks what the link read
    });
    bool timedOut = true;
    const std::string reply = m_link.ReceiveReply(timedOut, kTimeoutMs);
    peer.join();
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(reply, sent);
}

TEST_P(LinkTest, TextAfterTheTerminatorIsDroppedButNoted)
{
    SendAndExpect("*idn?");
    EXPECT_EQ(m_link.Unasked, 0U);
    ASSERT_TRUE(WriteAll(m_peerFd, "first\r\nsecond\r\n"));
    bool timedOut = true;
    EXPECT_EQ(m_link.ReceiveReply(timedOut, 1000), "first");
    EXPECT_FALSE(timedOut);
    // The second line nobody asked for is noted once, whether it came with the reply or is thrown
    // away by the next send.
    SendAndExpect("*idn?");
    EXPECT_EQ(m_link.Unasked, 1U);
    // A line end alone is no line.
    ASSERT_TRUE(WriteAll(m_peerFd, "third\r"));
    EXPECT_EQ(m_link.ReceiveReply(timedOut, 1000), "third");
    ASSERT_TRUE(WriteAll(m_peerFd, "\n"));
    SendAndExpect("*idn?");
    EXPECT_EQ(m_link.Unasked, 1U);
}

TEST_P(LinkTest, SilenceYieldsEmptyTextAndTheTimeOutFlag)
{
    SendAndExpect(":FETC?");
    bool timedOut = false;
    EXPECT_EQ(m_link.ReceiveReply(timedOut, 100), "");
    EXPECT_TRUE(timedOut);

    // A partial reply that stops is not taken for a complete one.
    ASSERT_TRUE(WriteAll(m_peerFd, "1.234"));
    EXPECT_EQ(m_link.ReceiveReply(timedOut, 100), "");
    EXPECT_TRUE(timedOut);
}

TEST_P(LinkTest, PollLineNeedsBothCrAndLfAndNotesBytesAfterThem)
{
    m_link.ResetLine();
    ASSERT_TRUE(WriteAll(m_peerFd, "1.23456E-03,IN\r"));
    bool early = false;
    ASSERT_TRUE(WaitUntil([&] {
        early = early || m_link.PollLine();
        return m_link.Line().CrSeen;
    }));
    EXPECT_FALSE(early || m_link.PollLine());
    EXPECT_FALSE(m_link.Line().LfSeen);
    ASSERT_TRUE(WriteAll(m_peerFd, "\nX"));
    ASSERT_TRUE(PollUntilLine());
    // The line is the reply alone; what followed it is another line, which nobody asked for.
    EXPECT_EQ(m_link.Line().LineText, "1.23456E-03,IN");

    // SendCommand starts a new line.
    SendAndExpect(":FETC?");
    EXPECT_EQ(m_link.Unasked, 1U); // noted with the line, or when the send threw it away
    EXPECT_FALSE(m_link.Line().CrSeen);
    EXPECT_FALSE(m_link.Line().LfSeen);
    EXPECT_EQ(m_link.Line().LineText, "");
}

TEST_P(LinkTest, QueryContainsReportsWhetherTheReplyHoldsTheText)
{
    struct Case {
        const char* Reply;
        const char* Expected;
        bool Found;
    };
    const Case cases[] = { { "ON", "ON", true }, { "OFF", "ON", false }, { "FRONT", "FRONT", true },
        { "front", "FRONT", false }, { "ON", nullptr, false } };
    for (const Case& c : cases) {
        std::thread peer([fd = m_peerFd, reply = std::string(c.Reply)] {
            (void)ReadFor(fd, 2000, "\n"); // answered either way
            (void)WriteAll(fd, reply + "\r\n"); // the test checks what the link read
        });
        bool found = !c.Found;
        EXPECT_TRUE(m_link.QueryContains(":SYST:HEAD", found, c.Expected, true)) << c.Reply;
        EXPECT_EQ(found, c.Found) << c.Reply;
        peer.join();
    }
    bool found = true;
    EXPECT_FALSE(m_link.QueryContains(":SYST:HEAD", found, "ON", true)); // no reply within 500 ms
    EXPECT_FALSE(found);
}

TEST_P(LinkTest, BadInputNeverOverflowsOrHangs)
{
    // NUL bytes end the reply text early but the reply still completes at its CR.
    SendAndExpect("q1");
    ASSERT_TRUE(WriteAll(m_peerFd,
        std::string("12\0"
                    "34\r\n",
            7)));
    bool timedOut = true;
    EXPECT_EQ(m_link.ReceiveReply(timedOut, 1000), "12");
    EXPECT_FALSE(timedOut);

    // A 10,000-byte line arrives whole.
    SendAndExpect("q2");
    const std::string longLine(10000, '7');
    // The test checks what the link read.
    std::thread writer([fd = m_peerFd, &longLine] { (void)WriteAll(fd, longLine + "\r\n"); });
    EXPECT_EQ(m_link.ReceiveReply(timedOut, 1000), longLine);
    writer.join();
    EXPECT_FALSE(timedOut);

    // Binary noise without a CR, then nothing: a time-out with empty text.
    SendAndExpect("q3");
    std::mt19937 random(7);
    std::string noise(3000, '\0');
    for (char& c : noise) {
        c = static_cast<char>(random() % 256);
        if (c == '\r')
            c = 'x';
    }
    ASSERT_TRUE(WriteAll(m_peerFd, noise));
    EXPECT_EQ(m_link.ReceiveReply(timedOut, 200), "");
    EXPECT_TRUE(timedOut);
}

TEST_P(LinkTest, APeerThatNeverEndsItsLineCannotHoldTheReceiver)
{
    SendAndExpect("q");
    std::atomic<bool> stop { false };
    std::thread flood([fd = m_peerFd, &stop] {
        const std::string block(512, 'A');
        while (!stop) {
            // Only when it takes more: a blocking write could outlast the stop.
            if (TestWaitOutput(fd, 20) == 1 && TestWrite(fd, block.data(), block.size()) < 0)
                break;
        }
    });
    bool timedOut = false;
    const std::string reply = m_link.ReceiveReply(timedOut, 1000);
    stop = true;
    flood.join();
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(reply, "");
}

INSTANTIATE_TEST_SUITE_P(Transports, LinkTest, ::testing::Values(Transport::Tcp, Transport::Pty),
    [](const ::testing::TestParamInfo<Transport>& info) { return info.param == Transport::Tcp ? "Tcp" : "Pty"; });

TEST(Link, NothingIsSentOrReceivedOnAClosedLink)
{
    CInstrumentLink link;
    EXPECT_FALSE(link.SendCommand("*idn?"));
    EXPECT_FALSE(link.PollLine());
    bool timedOut = false;
    EXPECT_EQ(link.ReceiveReply(timedOut, 1000), "");
    EXPECT_TRUE(timedOut);
}

TEST(Link, OpenOnSerialNeedsAListedPort)
{
    VX_REQUIRE_PTY();
    CPtyPair pty;
    CInstrumentLink link;
    link.Interface = InterfaceKind::Com;
    link.ComPort = pty.SlavePath();
    EXPECT_FALSE(link.Open());
    EXPECT_FALSE(link.Channel().IsSerialOpen());

    link.PortTable.PortNames.push_back(pty.SlavePath());
    EXPECT_TRUE(link.Open());
    EXPECT_TRUE(link.IsOpen);
    link.Close();
    EXPECT_FALSE(link.IsOpen);
    EXPECT_EQ(link.Channel().Mode(), ChannelMode::None);
}

TEST(Link, AddressIsBuiltFromItsOctetsAndPortNamesBecomeDevicePaths)
{
    CInstrumentLink link;
    link.SetIpOctets({ 192, 168, 1, 20 });
    EXPECT_EQ(link.IpAddress, 0xC0A80114U);
    EXPECT_EQ(CInstrumentLink::DevicePathOf("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(CInstrumentLink::DevicePathOf("/dev/pts/3"), "/dev/pts/3");
}

TEST(Link, ASerialPeerThatGoesAwayEndsTheWaitAtOnce)
{
    VX_REQUIRE_PTY();
    auto pty = std::make_unique<CPtyPair>();
    CInstrumentLink link;
    link.Interface = InterfaceKind::Com;
    ASSERT_TRUE(link.OpenPort(pty->SlavePath(), 9600));
    ASSERT_TRUE(link.SendCommand("*idn?"));
    pty.reset(); // the other end disappears, as when a USB adapter is pulled
    bool timedOut = false;
    EXPECT_EQ(link.ReceiveReply(timedOut, 60000), "");
    EXPECT_TRUE(timedOut);
}

} // namespace

TEST(Link, StablePortNamesFollowTheirDevice)
{
    if (!kHasPseudoTerminals) // the same platforms have the device folder's symbolic links
        GTEST_SKIP() << "Windows names its COM ports itself; there is no by-id folder";
    namespace fs = std::filesystem;
    const fs::path folder = MakeTempFolder("vx-by-id");
    const fs::path byId = folder / "by-id";
    fs::create_directories(byId);
    for (const char* device : { "ttyUSB0", "ttyUSB1" })
        std::ofstream(folder / device).put('\n');
    fs::create_symlink("../ttyUSB1", byId / "usb-Adapter_B-if00-port0");
    fs::create_symlink("../ttyUSB0", byId / "usb-Adapter_A-if00-port0");
    fs::create_symlink("../gone", byId / "usb-Unplugged-if00-port0"); // leads nowhere: never offered
    std::vector<PortInfo> ports = { { "USB Serial", (folder / "ttyUSB0").string(), "A" },
        { "USB Serial", (folder / "ttyUSB1").string(), "B" }, { "Built-in", (folder / "ttyS0").string(), "" } };
    AddStableNames(ports, byId.string());
    std::vector<std::string> names;
    for (const PortInfo& port : ports)
        names.push_back(fs::path(port.PortName).filename().string() + "|" + port.FriendlyName + "|" + port.UsbSerial);
    EXPECT_EQ(names,
        (std::vector<std::string> { "ttyUSB0|USB Serial|A",
            "usb-Adapter_A-if00-port0|USB Serial (usb-Adapter_A-if00-port0)|A", "ttyUSB1|USB Serial|B",
            "usb-Adapter_B-if00-port0|USB Serial (usb-Adapter_B-if00-port0)|B", "ttyS0|Built-in|" }));
    std::error_code error;
    fs::remove_all(folder, error);
}

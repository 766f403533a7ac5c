/*
 * Checks the waiting primitives used by acquisition. One test covers a manual-reset event that
 * stays signalled until Reset and releases every waiter. One covers WaitAll, which succeeds only
 * when all listed events are set together. The last covers a thread object whose ThreadMain runs
 * only after Resume, with WaitForEnd reporting whether it has finished.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "acquisition/manual_reset_event.h"
#include "acquisition/thread_object.h"

TEST(ManualResetEvent, StaysSetUntilResetAndWakesEveryWaiter)
{
    CManualResetEvent event;
    EXPECT_FALSE(event.Wait(0));
    std::atomic<int> woken { 0 };
    // Both threads wait with no time-out, so the joins return only once the single Set has
    // released each of them; woken reaches 2 only if one Set wakes both.
    std::thread a([&] { woken += event.Wait(CManualResetEvent::kInfinite) ? 1 : 0; });
    std::thread b([&] { woken += event.Wait(CManualResetEvent::kInfinite) ? 1 : 0; });
    event.Set();
    a.join();
    b.join();
    EXPECT_EQ(woken, 2);
    EXPECT_TRUE(event.Wait(0)); // manual reset: still set
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(10));
}

TEST(ManualResetEvent, WaitAllNeedsEveryEventAtOnce)
{
    CManualResetEvent interval;
    CManualResetEvent trigger(true);
    // The trigger starts set and the interval does not, so a 10 ms wait fails; once the setter
    // thread sets the interval, the infinite wait returns true.
    EXPECT_FALSE(CManualResetEvent::WaitAll({ &interval, &trigger }, 10));
    std::thread setter([&] { interval.Set(); });
    EXPECT_TRUE(CManualResetEvent::WaitAll({ &interval, &trigger }, CManualResetEvent::kInfinite));
    setter.join();
    trigger.Reset();
    EXPECT_FALSE(CManualResetEvent::WaitAll({ &interval, &trigger }, 0));
}

namespace {

class CGatedThread final : public CThreadObject {
public:
    CManualResetEvent Gate;
    std::atomic<bool> Ran { false };

    // The gate is opened before waiting, so a thread still parked in ThreadMain can finish instead
    // of holding the destructor for the full 5 s when the test ended before its own Set.
    ~CGatedThread() override
    {
        Gate.Set();
        (void)WaitForEnd(5000); // teardown
    }

protected:
    void ThreadMain() override
    {
        (void)Gate.Wait(CManualResetEvent::kInfinite); // no time-out
        Ran = true;
    }
};

} // namespace

TEST(ThreadObject, RunsOnlyAfterResumeAndReportsItsEnd)
{
    CGatedThread thread;
    EXPECT_TRUE(thread.WaitForEnd(0)); // never started: nothing to wait for
    ASSERT_TRUE(thread.Resume());
    // A second Resume on a thread that is already running is refused.
    EXPECT_FALSE(thread.Resume());
    // ThreadMain is parked on the closed gate, so after 20 ms the thread must still be running.
    EXPECT_FALSE(thread.WaitForEnd(20));
    thread.Gate.Set();
    EXPECT_TRUE(thread.WaitForEnd(5000));
    EXPECT_TRUE(thread.Ran);
}

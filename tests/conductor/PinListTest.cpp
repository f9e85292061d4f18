/*
 * Checks PinList, the bar-sorted list of pinned bar states: pinNow pins the bar after the one
 * given, replaces a pin already on that bar, and refuses once kMaxPins are held. removeLast takes
 * the pin with the newest stamp. clear and every successful change bump the generation.
 * serveRequests consumes three atomic request flags in a fixed order and waits while another
 * holder has the lock, and assign and describe move whole lists in and out.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "StateCompare.h"
#include "conductor/Conductor.h"
#include "conductor/PinList.h"

using namespace grum;
using grum::test::sameGenome;

namespace
{
// Builds a bar state in which only the bar number and the HAT pattern are set.
BarState barWithHat (std::int64_t bar, const char* hat)
{
    BarState s;
    s.bar = bar;
    Conductor::parse (s.lanes[HAT], hat);
    return s;
}
} // namespace

TEST (PinList, PinNowOverwritesThePendingPinAndStopsWhenFull)
{
    auto pins = std::make_unique<PinList>();
    // The generation is recorded so that each successful pin can be seen to add exactly one: two
    // pins give g0 + 2.
    const std::int32_t g0 = pins->generation();

    ASSERT_TRUE (pins->pinNow (barWithHat (40, "x...")));
    EXPECT_EQ (pins->count(), 1);
    // A pin made during bar 40 is stored for bar 41.
    EXPECT_EQ (pins->pins()[0].bar, 41);

    // A second GILLA during bar 40 replaces that pin.
    ASSERT_TRUE (pins->pinNow (barWithHat (40, "xx..")));
    EXPECT_EQ (pins->count(), 1);
    EXPECT_TRUE (pins->pins()[0].lanes[HAT].steps[1].on);
    EXPECT_EQ (pins->generation(), g0 + 2);

    // Before the song start the pin is for bar 0; pins stay sorted by bar.
    ASSERT_TRUE (pins->pinNow (barWithHat (-1, "x...")));
    ASSERT_TRUE (pins->pinNow (barWithHat (10, "x...")));
    ASSERT_EQ (pins->count(), 3);
    EXPECT_EQ (pins->pins()[0].bar, 0);
    EXPECT_EQ (pins->pins()[1].bar, 11);
    EXPECT_EQ (pins->pins()[2].bar, 41);

    // Fills the list with pins for bars 100 and up until it holds kMaxPins.
    for (std::int64_t bar = 100; pins->count() < kMaxPins; ++bar)
        ASSERT_TRUE (pins->pinNow (barWithHat (bar, "x...")));
    const std::int32_t full = pins->generation();
    // Index 2 is still the bar 41 pin holding "xx..", so the refused overwrite left its step 2
    // off.
    EXPECT_FALSE (pins->pinNow (barWithHat (40, "xxx."))); // not even an overwrite
    EXPECT_EQ (pins->generation(), full);
    EXPECT_FALSE (pins->pins()[2].lanes[HAT].steps[2].on);
}

TEST (PinList, RemoveLastTakesTheNewestStampAndClearEmpties)
{
    auto pins = std::make_unique<PinList>();
    pins->pinNow (barWithHat (50, "x...")); // stamp 1, bar 51
    pins->pinNow (barWithHat (10, "x...")); // stamp 2, bar 11
    pins->pinNow (barWithHat (50, "xx..")); // overwrites bar 51 with stamp 3

    // Stamps follow the order of pinning, not bars: the overwrite gave bar 51 stamp 3, newer than
    // bar 11's stamp 2.
    ASSERT_TRUE (pins->removeLast()); // the overwritten pin is the newest
    ASSERT_EQ (pins->count(), 1);
    EXPECT_EQ (pins->pins()[0].bar, 11);
    ASSERT_TRUE (pins->removeLast());
    // An empty list has nothing to remove and reports false.
    EXPECT_FALSE (pins->removeLast());

    pins->pinNow (barWithHat (5, "x..."));
    const std::int32_t g = pins->generation();
    EXPECT_TRUE (pins->clear());
    EXPECT_EQ (pins->count(), 0);
    EXPECT_EQ (pins->generation(), g + 1);
    EXPECT_FALSE (pins->clear()); // nothing to clear: no new generation
    EXPECT_EQ (pins->generation(), g + 1);
}

TEST (PinList, RequestsAreServedInOrderAndWaitForTheLock)
{
    auto pins = std::make_unique<PinList>();
    std::atomic<bool> clearRequested { false }, pinRequested { true }, unpinRequested { false };
    const BarState current = barWithHat (7, "x.x.");

    // While the test holds the lock, serveRequests must neither pin nor clear the flag.
    ASSERT_TRUE (pins->tryLock()); // the message thread is saving
    pins->serveRequests (clearRequested, pinRequested, unpinRequested, current);
    EXPECT_TRUE (pinRequested.load()); // left for the next block
    EXPECT_EQ (pins->count(), 0);
    pins->unlock();

    pins->serveRequests (clearRequested, pinRequested, unpinRequested, current);
    EXPECT_FALSE (pinRequested.load());
    ASSERT_EQ (pins->count(), 1);
    EXPECT_EQ (pins->pins()[0].bar, 8);

    // Clear runs before pin, pin before remove-last: all three leave nothing.
    clearRequested = pinRequested = unpinRequested = true;
    // Clear, then pin, then remove-last: the pin just made is the one removed, and every flag is
    // reset.
    pins->serveRequests (clearRequested, pinRequested, unpinRequested, current);
    EXPECT_EQ (pins->count(), 0);
    EXPECT_FALSE (clearRequested || pinRequested || unpinRequested);
}

TEST (PinList, AssignKeepsBarOrder)
{
    Pin given[3];
    given[0].bar = 30;
    given[1].bar = 10;
    given[2].bar = 30;
    Conductor::parse (given[2].lanes[HAT], "xxx.");
    auto pins = std::make_unique<PinList>();
    // Bars come in out of order with bar 30 twice; the result is sorted by bar, given[2] stays
    // after given[0], and stamps rise in the order given.
    pins->assign (given, 3);
    ASSERT_EQ (pins->count(), 3);
    EXPECT_EQ (pins->pins()[0].bar, 10);
    EXPECT_EQ (pins->pins()[1].bar, 30);
    EXPECT_TRUE (sameGenome (pins->pins()[2].lanes[HAT], given[2].lanes[HAT]));
    EXPECT_LT (pins->stamp (1), pins->stamp (2));

    Settings s;
    // describe copies the pins, their count and the current generation into the Settings.
    pins->describe (s);
    EXPECT_EQ (s.pins, pins->pins());
    EXPECT_EQ (s.pinCount, 3);
    EXPECT_EQ (s.pinGeneration, pins->generation());
}

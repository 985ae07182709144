// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "DOSKeyboard.hpp"

namespace {

// Builds a host event with the usual fields left out. The text is what the key typed with its
// modifiers, the last argument the character without Control; left empty, it takes the default
// empty text.
HostKeyEvent ev(HostKey key, std::string text = "", bool control = false, std::string plain = "") {
    return HostKeyEvent{key, control, std::move(text),
                        plain.empty() ? HostKeyEvent{}.text : std::move(plain)};
}

struct TranslationCase {
    const char* name;
    HostKeyEvent event;
    // Empty means the event gives no key at all and nothing is queued for it.
    std::optional<DOSKey> expected;
};

TEST(KeyboardTranslation, Table) {
    using E = DOSExtendedKey;
    const TranslationCase cases[] = {
        {"return", ev(HostKey::enter, "\r"), DOSKey::enter()},
        {"control return", ev(HostKey::enter, "\r", true), DOSKey::enter()},
        {"keypad enter", ev(HostKey::keypadEnter, "\r"), DOSKey::enter()},
        {"tab", ev(HostKey::tab, "\t"), DOSKey::tab()},
        {"backspace", ev(HostKey::backspace, "\x7f"), DOSKey::backspace()},
        {"escape", ev(HostKey::escape, "\x1b"), DOSKey::escape()},
        {"forward delete", ev(HostKey::forwardDelete), DOSKey::ext(E::delete_)},
        {"insert", ev(HostKey::insert), DOSKey::ext(E::insert)},
        {"home", ev(HostKey::home), DOSKey::ext(E::home)},
        {"end", ev(HostKey::end), DOSKey::ext(E::end)},
        {"page up", ev(HostKey::pageUp), DOSKey::ext(E::pageUp)},
        {"page down", ev(HostKey::pageDown), DOSKey::ext(E::pageDown)},
        {"shift up", ev(HostKey::up), DOSKey::ext(E::up)},
        {"down", ev(HostKey::down), DOSKey::ext(E::down)},
        {"left", ev(HostKey::left), DOSKey::ext(E::left)},
        {"right", ev(HostKey::right), DOSKey::ext(E::right)},
        {"f1", ev(HostKey::f1), DOSKey::ext(E::f1)},
        {"f5", ev(HostKey::f5), DOSKey::ext(E::f5)},
        {"f10", ev(HostKey::f10), DOSKey::ext(E::f10)},
        {"control c", ev(HostKey::other, "\x03", true, "c"), DOSKey::ctrlC()},
        {"control shift c", ev(HostKey::other, "\x03", true, "C"), std::nullopt},
        {"control a", ev(HostKey::other, "\x01", true, "a"), std::nullopt},
        {"plain c", ev(HostKey::other, "c", false, "c"), DOSKey::ch('c')},
        // A typed character shows as itself: its code page 437 code, none where it has none.
        {"e acute", ev(HostKey::other, "\xC3\xA9"), DOSKey::ch(130)},
        {"a umlaut", ev(HostKey::other, "\xC3\xA4"), DOSKey::ch(132)},
        {"sharp s", ev(HostKey::other, "\xC3\x9F"), DOSKey::ch(225)},
        {"capital sigma", ev(HostKey::other, "\xCE\xA3"), DOSKey::ch(228)},
        {"pound", ev(HostKey::other, "\xC2\xA3"), DOSKey::ch(156)},
        {"above 255", ev(HostKey::other, "\xE2\x82\xAC"), std::nullopt},
        {"copyright, not in code page 437", ev(HostKey::other, "\xC2\xA9"), std::nullopt},
        {"no text", ev(HostKey::other), std::nullopt},
        {"space", ev(HostKey::other, " "), DOSKey::ch(32)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DOSKeyboard::translateEvent(c.event), c.expected) << c.name;
}

// The function keys and the cursor block leave gaps in the scan codes. 74, 76 and 78 lie between
// valid cursor codes, so a simple range check would wrongly accept them.
TEST(KeyboardTranslation, ScanCodesFromRaw) {
    EXPECT_EQ(dosExtendedKeyFromRaw(72), DOSExtendedKey::up);
    EXPECT_EQ(dosExtendedKeyFromRaw(68), DOSExtendedKey::f10);
    for (int raw : {0, 58, 69, 70, 74, 76, 78, 84, 255})
        EXPECT_FALSE(dosExtendedKeyFromRaw(raw)) << raw;
}

// Host events and injected DOS keys share one queue and come out in the order they went in. An
// event without a translation takes no place in it, hence 3 keys from 4 calls.
TEST(Keyboard, FifoPollingAndFlush) {
    // The keyboard refers to the clock, so the clock is declared first and outlives it.
    VirtualClock clock;
    DOSKeyboard kb(clock);
    EXPECT_FALSE(kb.tryReadkey());
    EXPECT_FALSE(kb.keypressed());
    kb.enqueue(ev(HostKey::other, "a"));
    kb.inject(DOSKey::escape());
    kb.enqueue(ev(HostKey::other, "\x01", true, "a")); // dropped
    kb.inject(DOSKey::ch('b'));
    EXPECT_EQ(kb.count(), 3u);
    EXPECT_TRUE(kb.keypressed());
    EXPECT_EQ(kb.readkey(), DOSKey::ch('a'));
    EXPECT_EQ(kb.tryReadkey(), DOSKey::escape());
    // One key, the b, is still queued here; it must be gone for good.
    kb.flush();
    EXPECT_FALSE(kb.keypressed());
    // A limit of zero only looks and returns empty at once.
    EXPECT_FALSE(kb.readkey(0.0));
}

// The limit is in seconds and is waited out on the keyboard's clock, so with a virtual clock half
// a second passes as exactly 500 ms.
TEST(Keyboard, TimedReadWaitsOnTheClock) {
    VirtualClock clock;
    DOSKeyboard kb(clock);
    const auto t0 = clock.now();
    EXPECT_FALSE(kb.readkey(0.5));
    EXPECT_EQ(clock.now() - t0, std::chrono::milliseconds(500));
    kb.inject(DOSKey::tab());
    EXPECT_EQ(kb.readkey(10.0), DOSKey::tab());
    EXPECT_EQ(clock.now() - t0, std::chrono::milliseconds(500)); // a waiting key returns at once
}

// The key may be queued before or after the read starts waiting; both must return it. The wide
// limit only keeps a lost wake-up from hanging the test.
TEST(Keyboard, TimedReadWakesOnInjectFromAnotherThread) {
    DOSKeyboard kb; // steady clock: the key arrives long before the deadline
    std::thread t([&] { kb.inject(DOSKey::ch('k')); });
    auto k = kb.readkey(60.0);
    t.join();
    EXPECT_EQ(k, DOSKey::ch('k'));
}

// Each arrow is held and released by itself: letting go of up leaves left held, until clearHeld
// releases what remains.
TEST(Keyboard, HeldArrows) {
    DOSKeyboard kb;
    kb.setHeld(DOSExtendedKey::left, true);
    kb.setHeld(DOSExtendedKey::up, true);
    kb.setHeld(DOSExtendedKey::up, false);
    EXPECT_TRUE(kb.isHeld(DOSExtendedKey::left));
    EXPECT_FALSE(kb.isHeld(DOSExtendedKey::up));
    kb.clearHeld();
    EXPECT_FALSE(kb.isHeld(DOSExtendedKey::left));
}

// The codes run from 32 to 231 and repeat every 200 keys, so the position alone says which key is
// due and a lost, doubled or swapped one shows at once.
TEST(Keyboard, ThreadsKeepOrder) {
    DOSKeyboard kb;
    constexpr int n = 2000;
    std::thread producer([&] {
        for (int i = 0; i < n; ++i)
            kb.inject(DOSKey::ch(static_cast<std::uint8_t>(32 + i % 200)));
    });
    for (int i = 0; i < n; ++i) {
        // Odd turns wait without limit and even ones with a limit, so both kinds of wait take
        // turns on the same queue.
        const DOSKey k = (i % 2) ? kb.readkey() : *kb.readkey(60.0);
        ASSERT_EQ(k, DOSKey::ch(static_cast<std::uint8_t>(32 + i % 200))) << i;
    }
    producer.join();
    EXPECT_FALSE(kb.keypressed());
}

// Flushes racing a blocked reader: the reader only ever sees keys that were queued, each once,
// in order, and never stalls on a count without a key.
TEST(Keyboard, FlushRacingReaderGivesNoPhantomKeys) {
    DOSKeyboard kb;
    std::atomic<bool> done{false};
    std::vector<DOSKey> seen;
    std::thread reader([&] {
        // After the end signal the reader still empties the queue. The short limit brings it back
        // to look at the signal even when a flush took the last key.
        while (!done || kb.keypressed()) {
            if (auto k = kb.readkey(0.002)) seen.push_back(*k);
        }
    });
    // Only this thread touches the list of injected keys, and the reader's list is read only after
    // the join, so neither needs a lock.
    std::vector<DOSKey> injected;
    for (int round = 0; round < 3000; ++round) {
        // Extended keys are mixed in, so the reader meets both kinds of key.
        const DOSKey k = (round % 7 == 0) ? DOSKey::ext(DOSExtendedKey::f1)
                                          : DOSKey::ch(static_cast<std::uint8_t>(32 + round % 200));
        injected.push_back(k);
        kb.inject(k);
        if (round % 3 == 0) kb.flush();
    }
    // Set only after the last key is queued, so the reader cannot leave early.
    done = true;
    reader.join();
    // What the reader saw is a subsequence of what was injected.
    std::size_t i = 0;
    for (const DOSKey& k : seen) {
        // Skips keys that a flush removed. If round 0 was flushed and the reader saw rounds 1 and
        // 2, the index passes 0, matches 1, then matches 2.
        while (i < injected.size() && !(injected[i] == k))
            ++i;
        ASSERT_LT(i, injected.size()) << "phantom or reordered key";
        // Steps past the match, so one injected key cannot account for two seen keys.
        ++i;
    }
}

// The flag is raised before the waiters are woken, so a reader that wakes finds it set. A read
// without limit has no empty result to give and returns Escape instead.
TEST(Keyboard, AbortEndsAnUnlimitedWait) {
    DOSKeyboard kb;
    std::atomic<bool> stop{false};
    kb.setAbortFlag(&stop);
    std::thread t([&] {
        stop = true;
        kb.wakeWaiters();
    });
    EXPECT_EQ(kb.readkey(), DOSKey::escape());
    t.join();
    // The keyboard keeps the address of the flag, and the flag, declared later, is destroyed
    // first; this detaches it in time.
    kb.setAbortFlag(nullptr);
}

} // namespace

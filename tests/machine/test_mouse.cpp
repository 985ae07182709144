// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <thread>

#include "DOSMouse.hpp"

namespace {

// A new mouse starts disabled: without setEnabled(true), neither motion nor a button leaves an
// event to drain.
TEST(Mouse, DisabledIgnoresEverything) {
    ManualMainQueue q;
    DOSMouse m(q);
    m.addMotion(3, 4);
    m.addButton(true, 1.0);
    EXPECT_TRUE(m.drain().empty());
}

TEST(Mouse, MovesMergeButNotAcrossButtons) {
    ManualMainQueue q;
    DOSMouse m(q);
    m.setEnabled(true);
    m.setPixelsPerPoint(2.0);
    // Ten motions of (1, -0.5) points sum to (10, -5); at 2 pixels per point that is one move of
    // (20, -10).
    for (int i = 0; i < 10; ++i)
        m.addMotion(1, -0.5);
    auto one = m.drain();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], DOSMouseEvent::move(20, -10));
    EXPECT_TRUE(m.drain().empty());

    m.addMotion(1, 1);
    // The button ends the first move, so later motion starts a third event and the click keeps its
    // place between the two.
    m.addButton(true, 5.0);
    m.addMotion(1, 1);
    auto three = m.drain();
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[1], DOSMouseEvent::button(true, 5.0));
    EXPECT_EQ(three[2], DOSMouseEvent::move(2, 2));
}

TEST(Mouse, CapAt512) {
    ManualMainQueue q;
    DOSMouse m(q);
    m.setEnabled(true);
    for (int i = 0; i < 600; ++i)
        m.addButton(i % 2 == 0, i);
    EXPECT_EQ(m.lock()->queue.size(), 512u);
    m.addMotion(1, 1); // newest is a button: a new move is dropped
    EXPECT_EQ(m.lock()->queue.size(), 512u);
    EXPECT_EQ(m.lock()->queue.back().kind, DOSMouseEvent::Kind::button);

    m.drain();
    // 511 buttons leave one free slot. The first move takes it and the second adds to it, giving
    // (3, 3).
    for (int i = 0; i < 511; ++i)
        m.addButton(true, i);
    m.addMotion(1, 1);
    m.addMotion(2, 2); // full, but the newest is a move: still merged
    auto all = m.drain();
    ASSERT_EQ(all.size(), 512u);
    EXPECT_EQ(all.back(), DOSMouseEvent::move(3, 3));
}

TEST(Mouse, EnableCallbackOnTheMainThread) {
    ManualMainQueue q;
    DOSMouse m(q);
    int calls = 0;
    m.setOnEnabledChanged([&] {
        EXPECT_TRUE(q.isMainThread());
        ++calls;
    });
    m.setEnabled(true);
    m.addMotion(1, 1);
    m.setEnabled(true); // no change: no callback, but the queue is emptied
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(m.drain().empty());

    // The callback checks isMainThread() itself, so a direct call on the worker would fail there;
    // runPending() then delivers it on the test's thread.
    std::thread worker([&] { m.setEnabled(false); });
    worker.join();
    EXPECT_EQ(calls, 1); // posted, not run on the worker
    EXPECT_EQ(q.runPending(), 1);
    EXPECT_EQ(calls, 2);
}

} // namespace

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// DIVUVOVU (verbs DIVUVOVU and LM): a speed test whose figures are whatever the keys dial in,
// with wobbling decimals and an advertisement for the result.
class GuestContext;

class DivuvovuSession {
  public:
    explicit DivuvovuSession(GuestContext& context) : ctx_(context) {}

    // A person's run starts at the title screen and ends on Escape (or when nobody is there);
    // the ghost's (autoMode) skips the title and ends after five seconds.
    void run(bool autoMode);

  private:
    GuestContext& ctx_;
};

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// DEFRAG: a full-screen defragmenter over a made-up cluster map of drive C:. Nothing on the
// simulated drive changes; the map exists only for the show.
class GuestContext;

class DefragSession {
  public:
    explicit DefragSession(GuestContext& context) : ctx_(context) {}

    // Until the map is tidy or a key cancels it. The ghost's run (autoMode) ends on its own
    // after a pause; a person's waits for a key.
    void run(bool autoMode);

  private:
    GuestContext& ctx_;
};

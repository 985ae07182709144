// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// ZURAZEDE: the PC dials the headquarters, is asked for a password and is refused.
class GuestContext;

class ZurazedeSession {
  public:
    explicit ZurazedeSession(GuestContext& context) : ctx_(context) {}

    // The ghost's run (autoMode) types its own password; a person's is read and refused.
    void run(bool autoMode);

  private:
    GuestContext& ctx_;
};

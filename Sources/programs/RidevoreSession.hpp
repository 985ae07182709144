// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The falling-blocks game at the DOS prompt: a frame loop that reads keys (or lets the
// computer play), lets the piece fall on the wall clock and redraws the text screen.
class GuestContext;

class RidevoreSession {
  public:
    explicit RidevoreSession(GuestContext& context) : ctx_(context) {}

    // Until Q, Escape (or Ctrl-C with Break on), a key during the computer's play, or the stop;
    // the screen is cleared afterwards.
    void run(bool computer);

  private:
    GuestContext& ctx_;
};

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// DIDIVIVO: a five-segment snake crawls diagonally over the text screen until a key is pressed;
// then every cell and the colours are put back as they were.
class GuestContext;

class DidivivoSession {
  public:
    explicit DidivivoSession(GuestContext& context) : ctx_(context) {}

    // Until a key, an interrupted delay or the stop; with autorun on, a minute at most.
    void run();

  private:
    GuestContext& ctx_;
};

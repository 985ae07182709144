// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the application and its show guard say to each other over the socket the guard inherits
// as its standard input. The application sends its orders once, then, when the show has ended
// as it should, the clean-end line; the guard answers the orders with the ready line. The end
// of the stream without the clean-end line means the application is gone. Plain C++.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace GuardProtocol {

inline constexpr std::string_view kGreeting = "pelmora-guard 1";
inline constexpr std::string_view kReady = "ready\n";
inline constexpr std::string_view kCleanEnd = "clean\n";
// Longer orders are no orders of ours.
inline constexpr std::size_t kMaxOrdersBytes = 8192;
// Left in the application's settings folder when a show ended without a clean end.
inline constexpr const char* kMarkerFileName = "show-ended-unexpectedly";
inline constexpr std::size_t kMaxMarkerBytes = 4096;

struct Orders {
    std::uint32_t appPid = 0;
    bool lock = false;                  // lock the session when the application dies mid-show
    std::filesystem::path markerFolder; // absolute: the application's settings folder
};

std::string encode(const Orders& orders);

// Reads the application's side of the stream as it arrives.
class Reader {
  public:
    enum class Event {
        orders,   // the orders are complete (orders() holds them)
        cleanEnd, // the show ended as it should
        appGone,  // the stream ended during the show without the clean end
        noShow,   // the stream ended before the orders were complete: nothing to guard
        refused,  // the orders are not ours (problem() says why); nothing is guarded
    };
    // The events the bytes complete, in order. After `refused` nothing more is read.
    std::vector<Event> feed(std::string_view bytes);
    // The end of the stream.
    Event endOfStream();
    const Orders& orders() const { return orders_; }
    const std::string& problem() const { return problem_; }
    // Bytes after the orders other than the clean-end line: the end then counts as the
    // application gone, whatever follows.
    bool garbled() const { return garbled_; }

  private:
    enum class Stage { orders, watching, ended, refused };
    bool parseOrders(const std::string& text);
    Stage stage_ = Stage::orders;
    std::string buffer_;
    Orders orders_;
    std::string problem_;
    bool garbled_ = false;
};

// The marker in `folder`: written by the guard, taken (read and removed) by the next launch.
bool writeMarker(const std::filesystem::path& folder, std::string_view text, std::string* why = nullptr);
std::optional<std::string> takeMarker(const std::filesystem::path& folder);

} // namespace GuardProtocol

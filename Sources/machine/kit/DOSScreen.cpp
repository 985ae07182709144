// SPDX-License-Identifier: GPL-2.0-or-later
#include "DOSScreen.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

// Holds a text screen of 25 rows and an indexed pixel frame behind one lock, and works out which
// parts of a frame changed. Drawing methods take a Change guard, which unlocks and then reports
// the change, so handlers run without the screen lock. Pixel frames are shared with snapshots and
// copied only when written while shared or lent. Each pixel change advances a generation number,
// and frames presented with a changed box leave a step that pixelChanges can later unite. Methods
// starting with an underscore expect the lock to be held already.
DOSPixelBox DOSPixelBox::united(const DOSPixelBox& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    const int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
    const int x1 = std::max(x + width, o.x + o.width), y1 = std::max(y + height, o.y + o.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Boxes that merely touch share no pixel: columns 0 to 9 and 10 to 19 give x0 = 10 and x1 = 10, so
// the default box is returned.
DOSPixelBox DOSPixelBox::intersected(const DOSPixelBox& o) const {
    const int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    const int x1 = std::min(x + width, o.x + o.width), y1 = std::min(y + height, o.y + o.height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// Finds the tightest single box round all differing pixels. Both buffers must have rows of `width`
// bytes and cover `within`, since nothing is clipped here.
std::optional<DOSPixelBox> dosChangedBox(const std::uint8_t* before, const std::uint8_t* after, int width,
                                         const DOSPixelBox& within) {
    if (within.empty()) return std::nullopt;
    const std::size_t stride = static_cast<std::size_t>(width);
    const int from = within.x, to = within.x + within.width - 1;
    const std::size_t span = static_cast<std::size_t>(within.width);
    // The starting columns are inverted on purpose, so the first differing row replaces both
    // through min and max; y0 = -1 means no difference so far.
    int x0 = to + 1, x1 = from - 1, y0 = -1, y1 = -1;
    for (int y = within.y; y < within.y + within.height; ++y) {
        const std::uint8_t* a = before + y * stride;
        const std::uint8_t* b = after + y * stride;
        if (std::memcmp(a + from, b + from, span) == 0) continue;
        if (y0 < 0) y0 = y;
        y1 = y;
        int left = from;
        // No bounds test is needed in either scan: the comparison above proved that this row
        // differs somewhere within the span.
        while (a[left] == b[left])
            ++left;
        int right = to;
        while (a[right] == b[right])
            --right;
        x0 = std::min(x0, left);
        x1 = std::max(x1, right);
    }
    if (y0 < 0) return std::nullopt;
    return DOSPixelBox{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

namespace {

long long boxArea(const DOSPixelBox& b) {
    // Widened before multiplying so large boxes do not overflow int.
    return static_cast<long long>(b.width) * b.height;
}

// The first column from `x` up to `to` where the frames' rows differ, or to + 1.
int nextDifference(const std::uint8_t* a, const std::uint8_t* b, int x, int to) {
    // Takes eight bytes at a time only while all eight lie within the range; the remainder is
    // compared singly below.
    for (; x + 8 <= to + 1; x += 8) {
        std::uint64_t p, q;
        // Copied with memcpy because the row position need not be aligned for a 64-bit read.
        std::memcpy(&p, a + x, sizeof p);
        std::memcpy(&q, b + x, sizeof q);
        // The lowest differing bit names the first differing byte when the byte at the lowest
        // address is the least significant: if only the third byte differs, there are 16 to 23
        // trailing zeros and the division gives 2.
        if (p != q) return x + std::countr_zero(p ^ q) / 8;
    }
    while (x <= to && a[x] == b[x])
        ++x;
    return x;
}

} // namespace

void dosMergeBoxes(std::vector<DOSPixelBox>& boxes, std::size_t most) {
    // Joining boxes that leave less than this between them costs less than drawing them apart.
    constexpr long long kSlack = 2048;
    // Overlapping boxes cost less than nothing to join: they go first.
    while (boxes.size() > 1) {
        std::size_t bestA = 0, bestB = 0;
        long long bestCost = 0;
        bool found = false;
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                // The cost is the number of extra pixels the joined box would cover. Two 10x10
                // boxes at x = 0 and x = 20 join into 30x10, so 300 - 100 - 100 = 100, well under
                // the slack.
                const long long cost =
                    boxArea(boxes[i].united(boxes[j])) - boxArea(boxes[i]) - boxArea(boxes[j]);
                if (!found || cost < bestCost) {
                    found = true;
                    bestCost = cost;
                    bestA = i;
                    bestB = j;
                }
            }
        // Stops only when the cheapest join is too dear and the count is within `most`. Above that
        // limit, joining goes on whatever the cost, and each pass removes one box, so the loop
        // ends.
        if (bestCost > kSlack && boxes.size() <= most) return;
        boxes[bestA] = boxes[bestA].united(boxes[bestB]);
        // bestB is always greater than bestA, so erasing it does not move the box just enlarged.
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(bestB));
    }
}

// Scans row by row, gathers differences into runs, grows boxes downwards from those runs and
// finally merges boxes by cost. The result may cover unchanged pixels but leaves out no changed
// one.
std::vector<DOSPixelBox> dosChangedBoxes(const std::uint8_t* before, const std::uint8_t* after, int width,
                                         const DOSPixelBox& within, std::size_t most) {
    std::vector<DOSPixelBox> boxes;
    if (within.empty()) return boxes;
    // Changes in a row closer than kGap columns are one run; a run goes on the box above it
    // when both its ends are within kGap of the box's, and that box reached down to kRowGap rows
    // above it.
    constexpr int kGap = 16, kRowGap = 4;
    // So many boxes mean changes all over: one box for all of them then.
    constexpr std::size_t kTooMany = 64;
    const std::size_t stride = static_cast<std::size_t>(width);
    const int from = within.x, to = within.x + within.width - 1;
    const std::size_t span = static_cast<std::size_t>(within.width);
    DOSPixelBox all;
    bool many = false;
    for (int y = within.y; y < within.y + within.height; ++y) {
        const std::uint8_t* a = before + y * stride;
        const std::uint8_t* b = after + y * stride;
        if (std::memcmp(a + from, b + from, span) == 0) continue;
        for (int x = nextDifference(a, b, from, to); x <= to;) {
            int last = x;
            // Differences at columns 10 and 26 are 16 apart and stay in one run; at 10 and 27 the
            // second starts a new run.
            for (int next = nextDifference(a, b, last + 1, to); next <= to && next - last <= kGap;
                 next = nextDifference(a, b, last + 1, to))
                last = next;
            const DOSPixelBox run{x, y, last - x + 1, 1};
            all = all.united(run);
            if (!many) {
                // `bottom` is one past the box's last row, so y means directly above and y + 1
                // means the box already took a run from this row. The lower bound y - 4 leaves at
                // most four unchanged rows between them.
                auto above = std::find_if(boxes.begin(), boxes.end(), [&](const DOSPixelBox& box) {
                    const int bottom = box.y + box.height;
                    return bottom <= y + 1 && bottom >= y - kRowGap && std::abs(box.x - run.x) <= kGap &&
                           std::abs(box.x + box.width - run.x - run.width) <= kGap;
                });
                if (above != boxes.end())
                    *above = above->united(run);
                else
                    boxes.push_back(run);
                // From the 65th box on, the list is no longer searched or extended; only `all`
                // keeps growing, and it alone is returned.
                many = boxes.size() > kTooMany;
            }
            x = nextDifference(a, b, last + 1, to);
        }
    }
    if (all.empty()) return {};
    if (many) return {all};
    dosMergeBoxes(boxes, most);
    return boxes;
}

// Every write to the pixels must go through here. A store that a snapshot still holds is copied
// first, so the snapshot's picture stays fixed. A lent store is copied even when this is its last
// owner, because it was handed over as const. The caller must hold the screen lock.
std::vector<std::uint8_t>& DOSScreen::State::pixels() {
    if (pixelStore.use_count() > 1 || pixelsLent) {
        pixelStore = std::make_shared<std::vector<std::uint8_t>>(*pixelStore);
        pixelsLent = false;
    }
    return *pixelStore;
}

// The lock is released before the handlers run, so a handler may read the screen without deadlock.
DOSScreen::Locked::~Locked() {
    lock_.unlock();
    screen_->noteChange();
    if (bells_ > 0) screen_->ringBells(bells_);
}

// Runs on every exit from a drawing method, so a call that returned early, such as setPixel
// outside the frame, also reports a change.
DOSScreen::Change::~Change() {
    lock_.unlock();
    screen_.noteChange();
}

void DOSScreen::setChangeHandler(std::function<void()> handler) {
    std::lock_guard g(bellLock_);
    change_ = std::move(handler);
}

bool DOSScreen::takeChanges() {
    // One atomic exchange both reads and re-arms, so a change arriving at the same moment is
    // either returned now or triggers the handler afterwards.
    const int was = watch_.exchange(kArmed);
    return was == kChanged || was == kHeldChanged;
}

// While held, changes are remembered but do not call the handler. The next takeChanges or
// holdChanges reports them.
bool DOSScreen::holdChanges() {
    const int was = watch_.exchange(kHeld);
    return was == kChanged || was == kHeldChanged;
}

void DOSScreen::noteChange() {
    int was = watch_.load();
    for (;;) {
        // The watcher has not looked since the last change, or looks soon anyway.
        if (was == kChanged || was == kHeldChanged) return;
        // A failed exchange reloads `was`, so the loop decides again from the current state. From
        // the armed state, a hundred writes in a row call the handler once, until takeChanges arms
        // it again.
        if (watch_.compare_exchange_weak(was, was == kHeld ? kHeldChanged : kChanged)) break;
    }
    if (was == kHeld) return;
    std::function<void()> handler;
    {
        std::lock_guard g(bellLock_);
        // Copied under the lock but called outside it, so a handler can be replaced, even by
        // itself, without waiting on bellLock_.
        handler = change_;
    }
    if (handler) handler();
}

void DOSScreen::setBellHandler(std::function<void()> handler) {
    std::lock_guard g(bellLock_);
    bell_ = std::move(handler);
}

// Must be called without the screen lock, for the same reason as the change handler. The bell runs
// once per count on the calling thread.
void DOSScreen::ringBells(int count) {
    std::function<void()> bell;
    {
        std::lock_guard g(bellLock_);
        bell = bell_;
    }
    if (!bell) return;
    for (int i = 0; i < count; ++i)
        bell();
}

bool DOSScreen::pixelModeActive() {
    std::lock_guard g(lock_);
    return state_._pixelModeActive;
}
int DOSScreen::cursorX() {
    std::lock_guard g(lock_);
    return state_._cursorX;
}
int DOSScreen::cursorY() {
    std::lock_guard g(lock_);
    return state_._cursorY;
}
bool DOSScreen::cursorVisible() {
    std::lock_guard g(lock_);
    return state_._cursorVisible;
}
int DOSScreen::columns() {
    std::lock_guard g(lock_);
    return state_.columns;
}

DOSCell DOSScreen::getCell(int col, int row) {
    std::lock_guard g(lock_);
    // Coordinates start at 1. The test uses the stored width of 80, not the current column count,
    // so cells beyond column 40 can be read in 40-column mode.
    if (row < 1 || row > 25 || col < 1 || col > 80) return DOSCell{};
    return state_.cells[row - 1][col - 1];
}

// Cells, cursor and width are copied under one hold of the lock, so they belong to the same
// moment.
DOSTextSnapshot DOSScreen::snapshot() {
    std::lock_guard g(lock_);
    return DOSTextSnapshot{state_.cells, state_._cursorX, state_._cursorY, state_._cursorVisible,
                           state_.columns};
}

void DOSScreen::textmode(DOSTextMode mode) {
    Change g(*this);
    // Set before clearing, though the clear covers all 80 stored columns in either mode. The
    // current colours are kept and fill the blank cells.
    state_.columns = mode == DOSTextMode::co40 ? 40 : 80;
    _clearScreen();
}

void DOSScreen::gotoxy(int x, int y) {
    Change g(*this);
    // In 40-column mode, gotoxy(60, 30) lands on column 40, row 25.
    state_._cursorX = std::clamp(x, 1, state_.columns);
    state_._cursorY = std::clamp(y, 1, 25);
}

int DOSScreen::wherex() {
    return cursorX();
}
int DOSScreen::wherey() {
    return cursorY();
}

void DOSScreen::textcolor(std::uint8_t color) {
    std::lock_guard g(lock_);
    state_._foreground = color & 15;
}

void DOSScreen::textbackground(std::uint8_t color) {
    std::lock_guard g(lock_);
    state_._background = color & 15;
}

std::uint8_t DOSScreen::textattr() {
    std::lock_guard g(lock_);
    // Foreground 14 on background 1 gives 14 | 16 = 30.
    return static_cast<std::uint8_t>(state_._foreground | (state_._background << 4));
}

void DOSScreen::setTextattr(std::uint8_t value) {
    std::lock_guard g(lock_);
    state_._foreground = value & 15;
    // Only three background bits are taken: 0x9E gives foreground 14 on background 1. A background
    // of 8 to 15 can be set through textbackground.
    state_._background = (value >> 4) & 7;
}

void DOSScreen::cursoron() {
    Change g(*this);
    state_._cursorVisible = true;
}

void DOSScreen::cursoroff() {
    Change g(*this);
    state_._cursorVisible = false;
}

bool DOSScreen::insertMode() {
    std::lock_guard g(lock_);
    return state_._insertMode;
}

void DOSScreen::setInsertMode(bool on) {
    std::lock_guard g(lock_);
    state_._insertMode = on;
}

namespace {

// Every cell of the row set to `cell`. Cells are three bytes, which copy slowly one by one:
// the row is filled by doubling copies of its start.
void setEveryCell(std::array<DOSCell, 80>& row, DOSCell cell) {
    row[0] = cell;
    // The filled length goes 1, 2, 4 and so on to 64; the last copy is limited to the remaining 16
    // cells, so source and target never overlap.
    for (std::size_t n = 1; n < row.size(); n *= 2)
        std::memcpy(row.data() + n, row.data(), std::min(n, row.size() - n) * sizeof(DOSCell));
}

} // namespace

void DOSScreen::_clearScreen() {
    setEveryCell(state_.cells[0], DOSCell{32, state_._foreground, state_._background});
    for (std::size_t r = 1; r < state_.cells.size(); ++r)
        state_.cells[r] = state_.cells[0];
    state_._cursorX = 1;
    state_._cursorY = 1;
}

void DOSScreen::clrscr() {
    Change g(*this);
    _clearScreen();
}

void DOSScreen::clreol() {
    Change g(*this);
    const int row = state_._cursorY;
    if (row < 1 || row > 25) return;
    const DOSCell blank{32, state_._foreground, state_._background};
    // Clears from the cursor to the end of the row, including the cursor's own cell, and leaves
    // the cursor where it is.
    for (int c = std::max(state_._cursorX, 1); c <= state_.columns; ++c)
        state_.cells[row - 1][c - 1] = blank;
}

void DOSScreen::_scrollUp() {
    // Row by row: each copy is one block, and no two overlap.
    for (std::size_t r = 0; r + 1 < state_.cells.size(); ++r)
        state_.cells[r] = state_.cells[r + 1];
    setEveryCell(state_.cells[24], DOSCell{32, state_._foreground, state_._background});
}

// Returns how many bells to ring instead of ringing them, because it runs under the screen lock
// and the bell handler must not. Callers add up the results and ring once the lock is released.
int DOSScreen::_writeCharInternal(std::uint8_t byte) {
    State& s = state_;
    switch (byte) {
    case 7:
        return 1;
    case 8:
        // Only moves the cursor and stops at column 1; the backspace() method also blanks the
        // cell.
        if (s._cursorX > 1) --s._cursorX;
        return 0;
    case 10:
        // A line feed keeps the column; going down from row 25 scrolls and stays on row 25.
        if (++s._cursorY > 25) {
            s._cursorY = 25;
            _scrollUp();
        }
        return 0;
    case 13:
        s._cursorX = 1;
        return 0;
    default:
        break;
    }
    if (s._cursorY >= 1 && s._cursorY <= 25 && s._cursorX >= 1 && s._cursorX <= 80)
        s.cells[s._cursorY - 1][s._cursorX - 1] = DOSCell{byte, s._foreground, s._background};
    // Wraps as soon as the last column is written, so a character at column 80 of row 25 scrolls
    // the screen at once.
    if (++s._cursorX > s.columns) {
        s._cursorX = 1;
        if (++s._cursorY > 25) {
            s._cursorY = 25;
            _scrollUp();
        }
    }
    return 0;
}

void DOSScreen::writeChar(std::uint8_t byte) {
    int bells;
    {
        Change g(*this);
        bells = _writeCharInternal(byte);
    }
    if (bells) ringBells(bells);
}

void DOSScreen::write(std::string_view text) {
    int bells = 0;
    {
        Change g(*this);
        // The whole text is written under one hold of the lock, so no other thread's output mixes
        // into it and a single change is reported.
        for (char c : text)
            bells += _writeCharInternal(static_cast<std::uint8_t>(c));
    }
    if (bells) ringBells(bells);
}

void DOSScreen::writeln(std::string_view text) {
    int bells = 0;
    {
        Change g(*this);
        for (char c : text)
            bells += _writeCharInternal(static_cast<std::uint8_t>(c));
        // Does the work of a carriage return and line feed under the same lock as the text.
        state_._cursorX = 1;
        if (++state_._cursorY > 25) {
            state_._cursorY = 25;
            _scrollUp();
        }
    }
    if (bells) ringBells(bells);
}

void DOSScreen::fillRow(int row, std::uint8_t fg, std::uint8_t bg, std::string_view content) {
    fg &= 15;
    bg &= 15;
    if (row < 1 || row > 25) return;
    for (int col = 1; col <= 80; ++col) {
        // Content shorter than the row is padded with blanks, and anything past the last column is
        // dropped.
        const std::uint8_t ch =
            col <= static_cast<int>(content.size()) ? static_cast<std::uint8_t>(content[col - 1]) : 32;
        Change g(*this);
        if (col <= state_.columns) state_.cells[row - 1][col - 1] = DOSCell{ch, fg, bg};
    }
}

void DOSScreen::putChar(std::uint8_t byte, int col, int row, std::uint8_t fg, std::uint8_t bg) {
    Change g(*this);
    if (row < 1 || row > 25 || col < 1 || col > state_.columns) return;
    state_.cells[row - 1][col - 1] =
        DOSCell{byte, static_cast<std::uint8_t>(fg & 15), static_cast<std::uint8_t>(bg & 15)};
}

void DOSScreen::backspace() {
    Change g(*this);
    // At column 1 nothing happens; the cursor does not go back to the row above.
    if (state_._cursorX <= 1) return;
    --state_._cursorX;
    if (state_._cursorY >= 1 && state_._cursorY <= 25 && state_._cursorX <= 80)
        state_.cells[state_._cursorY - 1][state_._cursorX - 1] =
            DOSCell{32, state_._foreground, state_._background};
}

void DOSScreen::scrollUp() {
    Change g(*this);
    _scrollUp();
}

void DOSScreen::enterPixelMode(std::uint8_t clearTo, int width, int height, std::optional<DOSPalette> palette,
                               std::optional<double> aspect) {
    // Negative sizes become 0 before the conversion to size_t, where they would turn into enormous
    // counts.
    width = std::max(width, 0);
    height = std::max(height, 0);
    Change g(*this);
    state_._pw = width;
    state_._ph = height;
    state_._palette = std::move(palette);
    state_._aspect = aspect;
    // Going through pixels() detaches the store from earlier snapshots before it is resized and
    // cleared.
    auto& px = state_.pixels();
    px.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), clearTo);
    state_._pixelModeActive = true;
    // Advances the generation without recording a step, so pixelChanges gives no answer for a
    // range that crosses this change. The other writes that record no step work the same way.
    ++state_._pixelGeneration;
}

void DOSScreen::leavePixelMode() {
    Change g(*this);
    state_._pixelModeActive = false;
    // A new store is put in place instead of clearing the old one, so snapshots already taken keep
    // their pixels.
    state_.pixelStore = std::make_shared<std::vector<std::uint8_t>>();
    state_.pixelsLent = false;
    state_._pw = 320;
    state_._ph = 200;
    state_._palette.reset();
    state_._aspect.reset();
    ++state_._pixelGeneration;
}

void DOSScreen::clearPixels(std::uint8_t color) {
    Change g(*this);
    if (!state_._pixelModeActive) return;
    auto& px = state_.pixels();
    std::fill(px.begin(), px.end(), color);
    ++state_._pixelGeneration;
}

void DOSScreen::setPixel(int x, int y, std::uint8_t color) {
    Change g(*this);
    if (!state_._pixelModeActive || x < 0 || y < 0 || x >= state_._pw || y >= state_._ph) return;
    state_.pixels()[static_cast<std::size_t>(y) * state_._pw + x] = color;
    ++state_._pixelGeneration;
}

std::uint8_t DOSScreen::getPixel(int x, int y) {
    std::lock_guard g(lock_);
    if (!state_._pixelModeActive || x < 0 || y < 0 || x >= state_._pw || y >= state_._ph) return 0;
    // Reads the store directly, since pixels() could copy the whole frame just for a read.
    return (*state_.pixelStore)[static_cast<std::size_t>(y) * state_._pw + x];
}

void DOSScreen::fillRect(int x, int y, int w, int h, std::uint8_t color) {
    Change g(*this);
    if (!state_._pixelModeActive) return;
    const long long x0 = std::max(x, 0), y0 = std::max(y, 0);
    // The sum is made in long long so that x + w cannot overflow. A rectangle at x = -5 with w =
    // 10 fills columns 0 to 4, and a negative width leaves an empty range.
    const long long x1 = std::min<long long>(static_cast<long long>(x) + w, state_._pw);
    const long long y1 = std::min<long long>(static_cast<long long>(y) + h, state_._ph);
    if (x0 >= x1 || y0 >= y1) return;
    auto& px = state_.pixels();
    for (long long yy = y0; yy < y1; ++yy)
        std::fill(px.begin() + yy * state_._pw + x0, px.begin() + yy * state_._pw + x1, color);
    ++state_._pixelGeneration;
}

void DOSScreen::drawSprite(const std::vector<std::uint8_t>& sprite, int x, int y, int w, int h,
                           std::optional<std::uint8_t> transparent) {
    Change g(*this);
    if (!state_._pixelModeActive || w < 0 || h < 0) return;
    // A sprite with too few bytes is refused whole; extra bytes at the end are ignored.
    if (sprite.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return;
    auto& px = state_.pixels();
    for (int i = 0; i < h; ++i) {
        // Clipped pixel by pixel, so a sprite partly outside the frame still draws its visible
        // part with the right source bytes.
        const long long fy = static_cast<long long>(y) + i;
        if (fy < 0 || fy >= state_._ph) continue;
        for (int j = 0; j < w; ++j) {
            const long long fx = static_cast<long long>(x) + j;
            if (fx < 0 || fx >= state_._pw) continue;
            const std::uint8_t b = sprite[static_cast<std::size_t>(i) * w + j];
            if (transparent && *transparent == b) continue;
            px[static_cast<std::size_t>(fy * state_._pw + fx)] = b;
        }
    }
    ++state_._pixelGeneration;
}

void DOSScreen::presentPixels(std::vector<std::uint8_t> pixels, int width, int height) {
    Change g(*this);
    if (!state_._pixelModeActive || width < 0 || height < 0) return;
    // A buffer that does not match the stated size is refused, and the previous frame and its size
    // stay.
    if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return;
    state_.pixelStore = std::make_shared<std::vector<std::uint8_t>>(std::move(pixels));
    state_.pixelsLent = false;
    state_._pw = width;
    state_._ph = height;
    ++state_._pixelGeneration;
}

void DOSScreen::presentPixels(std::shared_ptr<const std::vector<std::uint8_t>> pixels, int width, int height,
                              const DOSPixelBox& changed) {
    Change g(*this);
    if (!state_._pixelModeActive || !pixels || width < 0 || height < 0) return;
    if (pixels->size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return;
    // Compared before the stored size is overwritten below.
    const bool sameSize = width == state_._pw && height == state_._ph;
    // Shared, never written: a write through the screen copies it first (State::pixels).
    state_.pixelStore = std::const_pointer_cast<std::vector<std::uint8_t>>(std::move(pixels));
    state_.pixelsLent = true;
    state_._pw = width;
    state_._ph = height;
    const std::uint64_t generation = ++state_._pixelGeneration;
    // A step is recorded only when the size is unchanged, because a box says nothing useful across
    // a resize. The slot is the generation modulo the ring's length, so new steps overwrite the
    // oldest. `changed` must cover every difference from the frame shown before, as it is clipped
    // but not verified.
    if (sameSize)
        state_._pixelSteps[generation % state_._pixelSteps.size()] = {
            generation, changed.intersected({0, 0, width, height})};
}

std::optional<DOSPixelBox> DOSScreen::pixelChanges(std::uint64_t from, std::uint64_t to) {
    std::lock_guard g(lock_);
    // Testing from > to first keeps the unsigned subtraction from wrapping. A range longer than
    // the ring cannot be answered, as its oldest steps are already overwritten.
    if (from > to || to > state_._pixelGeneration || to - from > state_._pixelSteps.size())
        return std::nullopt;
    DOSPixelBox box;
    for (std::uint64_t gen = from + 1; gen <= to; ++gen) {
        const auto& step = state_._pixelSteps[gen % state_._pixelSteps.size()];
        // A slot with another generation means this one recorded no step. From 10 to 12, steps 11
        // and 12 are united; if 12 came from setPixel, the answer is none and the caller has to
        // assume that anything changed. Equal ends give an empty box.
        if (step.generation != gen) return std::nullopt;
        box = box.united(step.changed);
    }
    return box;
}

std::optional<DOSPixelFrame> DOSScreen::snapshotPixelFrame() {
    std::lock_guard g(lock_);
    if (!state_._pixelModeActive) return std::nullopt;
    // Hands out the shared store without copying the pixels; a later write through the screen
    // makes its own copy first.
    return DOSPixelFrame{state_.pixelStore,       state_._pw,      state_._ph,
                         state_._pixelGeneration, state_._palette, state_._aspect};
}

std::uint64_t DOSScreen::pixelGeneration() {
    std::lock_guard g(lock_);
    return state_._pixelGeneration;
}

// SPDX-License-Identifier: GPL-2.0-or-later
#include "DOSView.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using ScreenRenderer::cursorDrawn;
using ScreenRenderer::kCellHeight;
using ScreenRenderer::kCellWidth;
using ScreenRenderer::kMaxColumns;
using ScreenRenderer::kRows;
using ScreenRenderer::usableColumns;

} // namespace

DOSView::DOSView(DOSScreen& s, const DOSFont& f, HostTimers& timers) : screen(s), font(f), timers_(timers) {}

DOSView::~DOSView() {
    stopRendering();
}

void DOSView::startRendering() {
    stopRendering();
    rendering_ = true;
    show_ = std::make_shared<int>(0);
    // A new show paints what the screen holds now, never the last picture of the previous one.
    shown_ = Shown::nothing;
    // The window paints the whole first picture when it shows.
    lastRedraw_ = timers_.monotonicSeconds();
    screen.takeChanges();
    refresh();
    updateBlinkTimer();
}

void DOSView::stopRendering() {
    if (displayTimer) timers_.cancel(*displayTimer);
    displayTimer.reset();
    show_.reset();
    redrawScheduled_ = false;
    if (!rendering_) return;
    rendering_ = false;
    releasePictures();
}

void DOSView::releasePictures() {
    pixelImage_.reset();
    pixelImageGeneration_ = UINT64_MAX;
    pixelsShown_.reset();
    paletteShown_.reset();
    textImage_.reset();
    shown_ = Shown::nothing;
    damage_ = {};
    scroll_ = 0;
    if (onRelease_) onRelease_();
}

void DOSView::screenChanged() {
    if (!rendering_ || redrawScheduled_) return;
    // A change after a quiet while is drawn at once; one within 1/30 s of the last redraw waits
    // for the rest of that frame, and the changes until then join it.
    const double wait = lastRedraw_ + 1.0 / kFramesPerSecond - timers_.monotonicSeconds();
    if (wait <= 0) {
        redraw();
        return;
    }
    scheduleRedraw(wait);
}

void DOSView::scheduleRedraw(double seconds) {
    redrawScheduled_ = true;
    timers_.postAfter(seconds, [this, show = std::weak_ptr<int>(show_)] {
        if (show.expired()) return;
        redrawScheduled_ = false;
        streamingRedraw();
    });
}

void DOSView::streamingRedraw() {
    if (screen.holdChanges()) {
        drawScreen();
        // The screen went on changing: it is looked at again a frame from now.
        scheduleRedraw(1.0 / kFramesPerSecond);
        return;
    }
    // A frame without a change ends the stream: the next change wakes the view again. One that
    // came just now is drawn now.
    if (screen.takeChanges()) drawScreen();
}

void DOSView::redraw() {
    // Looked at before the copy: a change after it asks for the next redraw.
    screen.takeChanges();
    drawScreen();
}

void DOSView::drawScreen() {
    lastRedraw_ = timers_.monotonicSeconds();
    const std::vector<ViewRect> dirty = refresh();
    if (needsDisplay_)
        for (const ViewRect& r : dirty)
            needsDisplay_(r);
    updateBlinkTimer();
}

void DOSView::updateBlinkTimer() {
    bool cursorShows = false;
    if (rendering_ && shown_ == Shown::text) {
        const auto columns = usableColumns(textShown_.columns);
        cursorShows = columns && cursorDrawn(textShown_, true, *columns);
    }
    if (cursorShows && !displayTimer) {
        displayTimer = timers_.scheduleRepeating(kBlinkSeconds, [this] {
            blinkState = !blinkState;
            redraw();
        });
    } else if (!cursorShows && displayTimer) {
        timers_.cancel(*displayTimer);
        displayTimer.reset();
    }
}

void DOSView::setBounds(double width, double height, double scale) {
    boundsWidth_ = width;
    boundsHeight_ = height;
    scale_ = scale > 0 ? scale : 1;
}

ViewRect DOSView::contentRect(std::optional<double> aspect) const {
    return contentRect(boundsWidth_, boundsHeight_, aspect);
}

ViewRect DOSView::contentRect(double W, double H, std::optional<double> aspect) {
    const double a = aspect.value_or(kDefaultAspect);
    double width, height;
    if (W / H > a) {
        width = a * H;
        height = H;
    } else {
        width = W;
        height = W / a;
    }
    return ViewRect{std::floor((W - width) / 2), std::floor((H - height) / 2), width, height};
}

ViewRect DOSView::textRect(double W, double H) {
    const ViewRect r = contentRect(W, H, std::nullopt);
    const double rows = std::floor(r.height / kRows) * kRows;
    if (rows < kRows) return r;
    const double width = rows * kDefaultAspect;
    return ViewRect{std::floor((W - width) / 2), std::floor((H - rows) / 2), width, rows};
}

PixelAreas DOSView::takeDamage() {
    return std::exchange(damage_, PixelAreas{});
}

int DOSView::takeScroll() {
    return std::exchange(scroll_, 0);
}

DOSView::Picture DOSView::picture() {
    if (shown_ == Shown::nothing) refresh();
    const RGBAImage* image = nullptr;
    if (shown_ == Shown::text && textImage_) image = &*textImage_;
    if (shown_ == Shown::pixels && pixelImage_) image = &*pixelImage_;
    return Picture{image, placed(), serial_};
}

ViewRect DOSView::placed() const {
    return shown_ == Shown::pixels ? contentRect(aspectShown_) : textRect();
}

ViewRect DOSView::toView(const ViewRect& area) const {
    const RGBAImage* image = shown_ == Shown::text ? &*textImage_ : &*pixelImage_;
    const ViewRect r = placed();
    const double sx = r.width / image->width, sy = r.height / image->height;
    // Two points of margin each side cover the rounding of the scaled edges and the smoothing's
    // reach into the neighbouring pixel; none reaches past the picture into the black bars, which
    // stay as they are (on a scrolling screen they would be filled and sent again each line).
    const double x0 = std::max(std::floor(r.x + area.x * sx) - 2, std::floor(r.x)),
                 y0 = std::max(std::floor(r.y + area.y * sy) - 2, std::floor(r.y));
    const double x1 = std::min(std::ceil(r.x + (area.x + area.width) * sx) + 2, std::ceil(r.x + r.width));
    const double y1 = std::min(std::ceil(r.y + (area.y + area.height) * sy) + 2, std::ceil(r.y + r.height));
    return ViewRect{x0, y0, x1 - x0, y1 - y0};
}

ViewRect DOSView::toView(const PixelArea& a) const {
    return toView(ViewRect{static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(a.width),
                           static_cast<double>(a.height)});
}

std::vector<ViewRect> DOSView::refreshPixels(const DOSPixelFrame& frame) {
    const std::vector<ViewRect> everything{{0, 0, boundsWidth_, boundsHeight_}};
    const bool showing = shown_ == Shown::pixels && pixelImage_;
    if (showing && frame.generation == pixelImageGeneration_) {
        if (frame.aspect == aspectShown_) return {};
        aspectShown_ = frame.aspect;
        ++serial_;
        return everything;
    }
    const std::size_t count = static_cast<std::size_t>(std::max(frame.width, 0)) * std::max(frame.height, 0);
    const bool comparable = showing && pixelsShown_ && frame.pixels && frame.width == pixelImage_->width &&
                            frame.height == pixelImage_->height && frame.palette == paletteShown_ &&
                            frame.pixels->size() >= count && pixelsShown_->size() >= count;
    if (!comparable) {
        pixelImage_ = makePixelImage(frame);
        pixelImageGeneration_ = frame.generation;
        pixelsShown_ = frame.pixels;
        paletteShown_ = frame.palette;
        // Without a picture nothing is drawn; the next change tries again.
        shown_ = pixelImage_ ? Shown::pixels : Shown::nothing;
        aspectShown_ = frame.aspect;
        ++serial_;
        if (pixelImage_) damage_ = PixelArea{0, 0, pixelImage_->width, pixelImage_->height};
        scroll_ = 0;
        return everything;
    }
    // Where the guest said the frames since changed, or else everywhere, is compared; changes
    // far apart there (an outline's edges, the pointer) stay apart.
    const DOSPixelBox all{0, 0, frame.width, frame.height};
    const DOSPixelBox where = screen.pixelChanges(pixelImageGeneration_, frame.generation).value_or(all);
    const std::vector<DOSPixelBox> changed =
        dosChangedBoxes(pixelsShown_->data(), frame.pixels->data(), frame.width, where, PixelAreas::kMost);
    pixelImageGeneration_ = frame.generation;
    pixelsShown_ = frame.pixels;
    const bool aspectChanged = frame.aspect != aspectShown_;
    aspectShown_ = frame.aspect;
    if (changed.empty()) {
        if (!aspectChanged) return {};
        ++serial_;
        return everything;
    }
    // Only the changed boxes are converted (and later scaled and uploaded); the rest still holds.
    std::vector<ViewRect> dirty;
    for (const DOSPixelBox& box : changed) {
        ScreenRenderer::convertPixels(frame, *pixelImage_, box.x, box.y, box.x + box.width,
                                      box.y + box.height);
        const PixelArea area{box.x, box.y, box.width, box.height};
        damage_.add(area);
        dirty.push_back(toView(area));
    }
    ++serial_;
    return aspectChanged ? everything : dirty;
}

int DOSView::scrolledRows(const DOSTextSnapshot& now, const DOSTextSnapshot& shown) {
    const auto alike = [&](int by) {
        int n = 0;
        for (int r = 0; r + by < kRows; ++r)
            n += now.cells[r] == shown.cells[r + by];
        return n;
    };
    // Moving pays when it spares drawing a good part of the screen.
    constexpr int kWorthIt = 4;
    int best = 0, bestAlike = alike(0) + kWorthIt;
    if (bestAlike >= kRows) return 0;
    for (int by = 1; by < kRows; ++by)
        if (const int n = alike(by); n > bestAlike) {
            best = by;
            bestAlike = n;
        }
    return best;
}

void DOSView::scrollText(int rows) {
    // The picture's rows move up as the screen's did; what it shows is told by textShown_, so the
    // cells compared afterwards are drawn again where they differ.
    RGBAImage& image = *textImage_;
    const int by = rows * kCellHeight;
    image.scrollUp(by);
    std::move(textShown_.cells.begin() + rows, textShown_.cells.end(), textShown_.cells.begin());
    if (cursorShown_) {
        const int x = textShown_.cursorX - 1, y = textShown_.cursorY - 1;
        if (y - rows >= 0) cursorsLeft_.emplace_back(x, y - rows);
        // The bottom rows keep what they showed, this cursor too.
        if (y >= kRows - rows) cursorsLeft_.emplace_back(x, y);
    }
    cursorShown_ = false;
    ++serial_;

    // Pending damage moves with the rows, and stays where it was for the rows left in place. A
    // scroll still pending left its last rows in place: the rows this scroll brings up from there
    // are redone too.
    const PixelArea all{0, 0, image.width, image.height};
    std::optional<PixelArea> damage;
    if (damage_) damage = damage_.bounding();
    if (damage) {
        PixelArea moved = *damage;
        moved.y -= by;
        if (moved.y < 0) {
            moved.height += moved.y;
            moved.y = 0;
        }
        if (!moved.empty()) damage = damage->united(moved);
    }
    if (scroll_ > 0) {
        const int from = std::max(0, image.height - scroll_ - by);
        const PixelArea band{0, from, image.width, image.height - from};
        damage = damage ? damage->united(band) : band;
    }
    damage_ = damage;
    scroll_ += by;
    if (scroll_ >= image.height) {
        scroll_ = 0;
        damage_ = all;
    }
}

std::vector<ViewRect> DOSView::refresh() {
    const std::vector<ViewRect> everything{{0, 0, boundsWidth_, boundsHeight_}};
    if (auto frame = screen.snapshotPixelFrame()) return refreshPixels(*frame);

    const DOSTextSnapshot text = screen.snapshot();
    const auto columns = usableColumns(text.columns);
    if (!columns) {
        if (shown_ == Shown::nothing) return {};
        shown_ = Shown::nothing;
        ++serial_;
        return everything;
    }
    const bool cursorNow = cursorDrawn(text, blinkState, *columns);
    const bool wholePicture = shown_ != Shown::text || !textImage_ || text.columns != textShown_.columns;

    if (wholePicture) {
        textImage_ = renderTextFrame(text, font.glyphMasks(), blinkState);
        // A screen's worth of spare rows: its scrolls slide down them, copied back once a screen.
        if (textImage_) textImage_->keepSpareRows(textImage_->height);
        textShown_ = text;
        cursorShown_ = cursorNow;
        shown_ = Shown::text;
        ++serial_;
        damage_ = PixelArea{0, 0, textImage_->width, textImage_->height};
        scroll_ = 0;
        return everything;
    }
    const int scrolled = scrolledRows(text, textShown_);
    if (scrolled > 0) scrollText(scrolled);

    // Changes far apart (a marker at the top, a status line at the bottom) stay apart, so that
    // only they are drawn, scaled and sent again: each row's runs of changed cells, then merged.
    std::vector<DOSPixelBox> boxes;
    auto mark = [&](int col, int row, int count = 1) {
        boxes.push_back({col * kCellWidth, row * kCellHeight, count * kCellWidth, kCellHeight});
    };
    // The cursor drawn before a scroll moved up with its row, and stayed in the rows kept below.
    for (const auto& [x, y] : std::exchange(cursorsLeft_, {}))
        mark(x, y);
    // Unchanged cells up to this many between two changed ones are drawn with them.
    constexpr int kGap = 2;
    for (int r = 0; r < kRows; ++r) {
        if (text.cells[r] == textShown_.cells[r]) continue;
        int first = -1, last = -1;
        for (int c = 0; c < *columns; ++c) {
            if (text.cells[r][c] == textShown_.cells[r][c]) continue;
            if (first >= 0 && c - last > kGap + 1) {
                mark(first, r, last - first + 1);
                first = -1;
            }
            if (first < 0) first = c;
            last = c;
        }
        if (first >= 0) mark(first, r, last - first + 1);
    }
    const bool cursorMoved = text.cursorX != textShown_.cursorX || text.cursorY != textShown_.cursorY;
    if (cursorShown_ && (cursorMoved || !cursorNow)) mark(textShown_.cursorX - 1, textShown_.cursorY - 1);
    if (cursorNow && (cursorMoved || !cursorShown_)) mark(text.cursorX - 1, text.cursorY - 1);
    // Moved rows show everywhere on the picture; the black bars around it stay as they are.
    const PixelArea allOfIt{0, 0, textImage_->width, textImage_->height};
    if (boxes.empty()) return scrolled > 0 ? std::vector<ViewRect>{toView(allOfIt)} : std::vector<ViewRect>{};
    // So many runs mean changes all over: one box for all of them then.
    constexpr std::size_t kTooMany = 32;
    if (boxes.size() > kTooMany) {
        DOSPixelBox all;
        for (const DOSPixelBox& b : boxes)
            all = all.united(b);
        boxes = {all};
    }
    dosMergeBoxes(boxes, PixelAreas::kMost);

    // Only the changed cells are drawn again; the rest of the picture is still right.
    std::vector<ViewRect> dirty;
    for (const DOSPixelBox& b : boxes) {
        ScreenRenderer::renderTextCells(text, font.glyphMasks(), blinkState, *columns, *textImage_,
                                        b.x / kCellWidth, b.y / kCellHeight, (b.x + b.width) / kCellWidth,
                                        (b.y + b.height) / kCellHeight);
        const PixelArea changed{b.x, b.y, b.width, b.height};
        damage_.add(changed);
        dirty.push_back(toView(changed));
    }
    textShown_ = text;
    cursorShown_ = cursorNow;
    ++serial_;
    return scrolled > 0 ? std::vector<ViewRect>{toView(allOfIt)} : dirty;
}

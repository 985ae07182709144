#include "DOSView.hpp"

#include <algorithm>
#include <cmath>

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
    // A new show paints what the screen holds now, never the last picture of the previous one.
    shown_ = Shown::nothing;
    displayTimer = timers_.scheduleRepeating(1.0 / kFramesPerSecond, [this] { tick(); });
}

void DOSView::stopRendering() {
    if (displayTimer) timers_.cancel(*displayTimer);
    displayTimer.reset();
}

void DOSView::tick() {
    ++blinkCounter;
    if (blinkCounter > 14) {
        blinkCounter = 0;
        blinkState = !blinkState;
    }
    if (auto dirty = refresh(); dirty && needsDisplay_) needsDisplay_(*dirty);
}

void DOSView::setBounds(double width, double height) {
    boundsWidth_ = width;
    boundsHeight_ = height;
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

std::optional<PixelArea> DOSView::takeDamage() {
    auto out = damage_;
    damage_.reset();
    return out;
}

DOSView::Picture DOSView::picture() {
    if (shown_ == Shown::nothing) refresh();
    const RGBAImage* image = nullptr;
    if (shown_ == Shown::text && textImage_) image = &*textImage_;
    if (shown_ == Shown::pixels && pixelImage_) image = &*pixelImage_;
    return Picture{image, contentRect(shown_ == Shown::pixels ? aspectShown_ : std::nullopt), serial_};
}

ViewRect DOSView::toView(const ViewRect& area) const {
    const RGBAImage* image = shown_ == Shown::text ? &*textImage_ : &*pixelImage_;
    const ViewRect r = contentRect(shown_ == Shown::pixels ? aspectShown_ : std::nullopt);
    const double sx = r.width / image->width, sy = r.height / image->height;
    // One point of margin each side covers the rounding of the scaled edges.
    const double x0 = std::floor(r.x + area.x * sx) - 1, y0 = std::floor(r.y + area.y * sy) - 1;
    const double x1 = std::ceil(r.x + (area.x + area.width) * sx) + 1;
    const double y1 = std::ceil(r.y + (area.y + area.height) * sy) + 1;
    return ViewRect{x0, y0, x1 - x0, y1 - y0};
}

std::optional<ViewRect> DOSView::refresh() {
    const ViewRect everything{0, 0, boundsWidth_, boundsHeight_};
    if (auto frame = screen.snapshotPixelFrame()) {
        const bool stale =
            shown_ != Shown::pixels || !pixelImage_ || frame->generation != pixelImageGeneration_;
        if (!stale && frame->aspect == aspectShown_) return std::nullopt;
        if (stale) {
            pixelImage_ = makePixelImage(*frame);
            pixelImageGeneration_ = frame->generation;
        }
        // Without a picture nothing is drawn; the next tick tries again.
        shown_ = pixelImage_ ? Shown::pixels : Shown::nothing;
        aspectShown_ = frame->aspect;
        ++serial_;
        if (pixelImage_) damage_ = PixelArea{0, 0, pixelImage_->width, pixelImage_->height};
        return everything;
    }

    const DOSTextSnapshot text = screen.snapshot();
    const auto columns = usableColumns(text.columns);
    if (!columns) {
        if (shown_ == Shown::nothing) return std::nullopt;
        shown_ = Shown::nothing;
        ++serial_;
        return everything;
    }
    const bool cursorNow = cursorDrawn(text, blinkState, *columns);
    const bool wholePicture = shown_ != Shown::text || !textImage_ || text.columns != textShown_.columns;

    if (wholePicture) {
        textImage_ = renderTextFrame(text, font.glyphMasks(), blinkState);
        textShown_ = text;
        cursorShown_ = cursorNow;
        shown_ = Shown::text;
        ++serial_;
        damage_ = PixelArea{0, 0, textImage_->width, textImage_->height};
        return everything;
    }

    int minCol = kMaxColumns, maxCol = -1, minRow = kRows, maxRow = -1;
    auto mark = [&](int col, int row) {
        minCol = std::min(minCol, col);
        maxCol = std::max(maxCol, col);
        minRow = std::min(minRow, row);
        maxRow = std::max(maxRow, row);
    };
    for (int r = 0; r < kRows; ++r) {
        if (text.cells[r] == textShown_.cells[r]) continue;
        for (int c = 0; c < *columns; ++c)
            if (!(text.cells[r][c] == textShown_.cells[r][c])) mark(c, r);
    }
    const bool cursorMoved = text.cursorX != textShown_.cursorX || text.cursorY != textShown_.cursorY;
    if (cursorShown_ && (cursorMoved || !cursorNow)) mark(textShown_.cursorX - 1, textShown_.cursorY - 1);
    if (cursorNow && (cursorMoved || !cursorShown_)) mark(text.cursorX - 1, text.cursorY - 1);
    if (maxCol < 0) return std::nullopt;

    // Only the changed cells are drawn again; the rest of the picture is still right.
    ScreenRenderer::renderTextCells(text, font.glyphMasks(), blinkState, *columns, *textImage_, minCol,
                                    minRow, maxCol + 1, maxRow + 1);
    textShown_ = text;
    cursorShown_ = cursorNow;
    ++serial_;
    const PixelArea changed{minCol * kCellWidth, minRow * kCellHeight, (maxCol - minCol + 1) * kCellWidth,
                            (maxRow - minRow + 1) * kCellHeight};
    damage_ = damage_ ? damage_->united(changed) : changed;
    return toView(ViewRect{static_cast<double>(changed.x), static_cast<double>(changed.y),
                           static_cast<double>(changed.width), static_cast<double>(changed.height)});
}

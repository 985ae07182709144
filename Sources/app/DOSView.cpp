#include "DOSView.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "DOSColors.hpp"

static_assert(std::endian::native == std::endian::little, "paletteRGBA packs red into the low byte");

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kRows = 25;
constexpr int kMaxColumns = 80;
constexpr int kTextHeight = kRows * kCellHeight;

std::uint32_t pack(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b) << 16 | 0xFF000000u;
}

std::uint32_t textColour(std::uint8_t index) {
    const auto c = DOSColors::bytes(index & 15);
    return pack(c[0], c[1], c[2]);
}

// Pixel rows of a cell whose centres lie inside the cursor bar (12.8 to 16 below the cell top).
constexpr int kCursorFirstRow = 13;

// The column count the renderer may read: never more cells than a row holds.
std::optional<int> usableColumns(int columns) {
    if (columns < 1) return std::nullopt;
    return std::min(columns, kMaxColumns);
}

bool cursorDrawn(const DOSTextSnapshot& s, bool cursorOn, int columns) {
    if (!s.cursorVisible || !cursorOn) return false;
    const int x = s.cursorX - 1, y = s.cursorY - 1;
    return x >= 0 && x < columns && y >= 0 && y < kRows;
}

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
    renderTextCells(text, font.glyphMasks(), blinkState, *columns, *textImage_, minCol, minRow, maxCol + 1,
                    maxRow + 1);
    textShown_ = text;
    cursorShown_ = cursorNow;
    ++serial_;
    const PixelArea changed{minCol * kCellWidth, minRow * kCellHeight, (maxCol - minCol + 1) * kCellWidth,
                            (maxRow - minRow + 1) * kCellHeight};
    damage_ = damage_ ? damage_->united(changed) : changed;
    return toView(ViewRect{static_cast<double>(changed.x), static_cast<double>(changed.y),
                           static_cast<double>(changed.width), static_cast<double>(changed.height)});
}

std::optional<RGBAImage> DOSView::renderTextFrame(DOSScreen& screen, const DOSFont& font, bool cursorOn) {
    return renderTextFrame(screen.snapshot(), font.glyphMasks(), cursorOn);
}

std::optional<RGBAImage> DOSView::renderTextFrame(const DOSTextSnapshot& text, const DOSGlyphMasks& masks,
                                                  bool cursorOn) {
    const auto columns = usableColumns(text.columns);
    if (!columns) return std::nullopt;
    RGBAImage image(*columns * kCellWidth, kTextHeight);
    renderTextCells(text, masks, cursorOn, *columns, image, 0, 0, *columns, kRows);
    return image;
}

void DOSView::renderTextCells(const DOSTextSnapshot& text, const DOSGlyphMasks& masks, bool cursorOn,
                              int columns, RGBAImage& image, int c0, int r0, int c1, int r1) {
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    std::array<std::uint32_t, kCellWidth> line{};
    for (int r = r0; r < r1; ++r) {
        for (int c = c0; c < c1; ++c) {
            const DOSCell& cell = text.cells[r][c];
            const std::uint32_t bg = textColour(cell.background), fg = textColour(cell.foreground);
            const DOSGlyphMask* mask =
                cell.character != 32 && masks[cell.character] ? &*masks[cell.character] : nullptr;
            std::uint8_t* dst = image.data.data() + static_cast<std::size_t>(r) * kCellHeight * stride +
                                static_cast<std::size_t>(c) * kCellWidth * 4;
            for (int y = 0; y < kCellHeight; ++y, dst += stride) {
                const std::uint8_t bits = mask ? (*mask)[y] : 0;
                for (int x = 0; x < kCellWidth; ++x)
                    line[x] = (bits & (0x80 >> x)) ? fg : bg;
                std::memcpy(dst, line.data(), sizeof line);
            }
        }
    }

    if (!cursorDrawn(text, cursorOn, columns)) return;
    const int x = text.cursorX - 1, y = text.cursorY - 1;
    if (x < c0 || x >= c1 || y < r0 || y >= r1) return;
    line.fill(textColour(text.cells[y][x].foreground));
    for (int py = y * kCellHeight + kCursorFirstRow; py < (y + 1) * kCellHeight; ++py)
        std::memcpy(image.pixel(x * kCellWidth, py), line.data(), sizeof line);
}

const std::array<std::uint32_t, 256>& DOSView::paletteRGBA() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[i] = textColour(static_cast<std::uint8_t>(i % 16));
        return t;
    }();
    return table;
}

std::optional<RGBAImage> DOSView::makePixelImage(const DOSPixelFrame& frame) {
    const int w = frame.width, h = frame.height;
    if (w < 1 || h < 1 || !frame.pixels) return std::nullopt;
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    if (frame.pixels->size() < count) return std::nullopt;

    std::array<std::uint32_t, 256> table = paletteRGBA();
    if (frame.palette) {
        const std::size_t n = std::min<std::size_t>(frame.palette->size(), 256);
        for (std::size_t i = 0; i < n; ++i) {
            const auto& e = (*frame.palette)[i];
            table[i] = pack(e[0], e[1], e[2]);
        }
    }
    RGBAImage image(w, h);
    const std::uint8_t* src = frame.pixels->data();
    std::uint8_t* dst = image.data.data();
    for (std::size_t i = 0; i < count; ++i, dst += 4)
        std::memcpy(dst, &table[src[i]], 4);
    return image;
}

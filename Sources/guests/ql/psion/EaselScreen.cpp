// SPDX-License-Identifier: GPL-2.0-or-later
#include "EaselScreen.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "PsionFrame.hpp"
#include "PsionText.hpp"
#include "QLSession.hpp"
#include "basic/QLTokens.hpp"

namespace {

// Turns an EaselState into pixels on the canvas. drawEasel blacks everything, lays out the control
// area, picks easelPie or easelBars by the document's format, then adds the input line and status
// lines; renderEasel stores the resulting cursor in the session and marks it dirty. Both charts
// begin with clearWork, read values through figure, so that gaps and non-finite values drop out,
// and turn real coordinates into integers with pixel or truncated.
constexpr double kLargestDouble = std::numeric_limits<double>::max();

// A pixel coordinate from a real one: rounded, halves away from zero. Values far off the
// canvas are held at a distance that keeps every walk short and every integer in range.
int pixel(double v) {
    constexpr double kFar = 30000;
    // The negated test also catches NaN, for which the comparison is false, so it ends at -30000
    // instead of reaching the cast.
    if (!(v > -kFar)) return static_cast<int>(-kFar);
    if (v > kFar) return static_cast<int>(kFar);
    return static_cast<int>(std::round(v));
}
int truncated(double v) {
    constexpr double kFar = 30000;
    if (!(v > -kFar)) return static_cast<int>(-kFar);
    if (v > kFar) return static_cast<int>(kFar);
    return static_cast<int>(v);
}

// Only finite figures are drawn.
std::optional<double> figure(const QLEaselSet& set, std::size_t i) {
    // A set may hold fewer values than the document has labels; the rest count as empty.
    if (i >= set.values.size()) return std::nullopt;
    const auto& v = set.values[i];
    if (v && std::isfinite(*v)) return v;
    return std::nullopt;
}

void clearWork(QLCanvas& canvas, const QLEaselDoc& doc) {
    canvas.fillRect(0, 44, QLCanvas::width, 170, 0);
    canvas.text(doc.title, 48, 48, 7);
}

std::string capitalised(std::string name) {
    if (!name.empty()) name[0] = static_cast<char>(psion::upper(static_cast<unsigned char>(name[0])));
    return name;
}

} // namespace

// Sorts the sets into bars and lines, finds one scale for them, then paints grid, bars, lines, key
// and crosswire in that order, so that later parts lie on top. Kind 0 shows the current set alone,
// kind 3 draws all sets as lines, kind 2 stacks the bars, and other kinds stand them side by side.
void easelBars(QLCanvas& canvas, const QLEaselDoc& doc, int kind, std::optional<int> crosswire) {
    std::vector<const QLEaselSet*> bars, lines, counted, key;
    const QLEaselSet& current = doc.currentSet();
    if (kind == 0) {
        (current.isLine ? lines : bars).push_back(&current);
        counted.push_back(&current);
        key.push_back(&current);
    } else {
        for (const auto& set : doc.sets) {
            if (kind == 3 || set.isLine)
                lines.push_back(&set);
            else
                bars.push_back(&set);
            counted.push_back(&set);
            key.push_back(&set);
        }
    }
    const std::size_t n = doc.labels.size();

    // Starting at zero keeps negative figures out of the scale. Stacked bars count by their sum,
    // lines singly: bars of 20 and 30 with a line at 40 give 50.
    double largest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (kind == 2) {
            double total = 0;
            for (const auto* set : bars)
                total += std::max(figure(*set, i).value_or(0), 0.0);
            largest = std::max(largest, total);
            for (const auto* set : lines)
                largest = std::max(largest, figure(*set, i).value_or(0));
        } else {
            for (const auto* set : counted)
                largest = std::max(largest, figure(*set, i).value_or(0));
        }
    }
    const auto [top, step] = niceScale(largest);
    // Zero falls on row 196 and top on row 66; with a top of 100, a value of 20 lands on row 170.
    auto row = [top = top](double v) { return pixel(v / top * -130 + 196); };

    clearWork(canvas, doc);
    // At most eight steps; the count only guards against a scale that never ends.
    double v = 0;
    // The half step of slack keeps the last mark when repeated adding has pushed v slightly past
    // top.
    for (int mark = 0; mark <= 64 && v - step / 2 <= top; ++mark, v += step) {
        const int y = row(v);
        if (y >= 0 && y <= 255)
            for (int x = 48; x <= 500; x += 2)
                canvas.set(x, y, 4);
        const std::string text = qlFormat(v);
        canvas.text(text, 42 - 6 * static_cast<int>(text.size()), y - 4, 4);
    }
    for (int y = 66; y <= 196; ++y)
        canvas.set(48, y, 7);
    for (int x = 48; x <= 500; ++x)
        canvas.set(x, 196, 7);

    // Without labels the full width avoids a division by zero and still gives the crosswire a
    // slot.
    const double w = n > 0 ? 452.0 / static_cast<double>(n) : 452.0;
    if (n > 0) {
        const int slot = truncated(w);
        for (std::size_t i = 0; i < n; ++i) {
            const double x0 = 48 + static_cast<double>(i) * w;
            const std::string& label = doc.labels[i];
            canvas.text(label, truncated(x0 + w / 2) - 3 * static_cast<int>(label.size()), 200, 4);
            const int left = truncated(x0) + 4;
            if (kind == 2) {
                // Each band starts at the running sum where the last one ended, so no gap opens.
                // With a top of 100, figures of 20 and 30 fill rows 170 to 195 and 131 to 169.
                double a = 0;
                for (const auto* set : bars) {
                    const double value = std::max(figure(*set, i).value_or(0), 0.0);
                    // A total past the largest double stops at the top of the scale.
                    const double next = std::min(a + value, kLargestDouble);
                    const int y0 = row(next), y1 = row(a);
                    canvas.fillRect(left, y0, slot - 8, y1 - y0, set->colour);
                    a = next;
                }
            } else if (!bars.empty()) {
                // The bars share the slot less its margins: 12 labels give a slot of 37, so three
                // bars get 29 / 3 = 9 pixels each, 8 painted and 1 left as a gap. Crowded slots
                // fall back to bars one pixel wide.
                int p = (slot - 8) / static_cast<int>(bars.size());
                if (p < 3) p = 2;
                for (std::size_t j = 0; j < bars.size(); ++j) {
                    const auto value = figure(*bars[j], i);
                    if (!value) continue;
                    const int x = left + static_cast<int>(j) * p;
                    const int y0 = row(std::max(*value, 0.0));
                    canvas.fillRect(x, y0, p - 1, 196 - y0, bars[j]->colour);
                }
            }
        }
    }

    for (const auto* set : lines) {
        bool started = false;
        int lastX = 0, lastY = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const auto value = figure(*set, i);
            if (!value) {
                // A missing figure breaks the line; the next point starts a new piece.
                started = false;
                continue;
            }
            const int px = truncated(48 + static_cast<double>(i) * w + w / 2);
            const int py = row(*value);
            if (started) {
                canvas.line(lastX, lastY, px, py, set->colour);
                canvas.line(lastX, lastY + 1, px, py + 1, set->colour);
            }
            canvas.fillRect(px - 1, py - 1, 3, 3, set->colour);
            started = true;
            lastX = px;
            lastY = py;
        }
    }

    if (key.size() >= 2) {
        const int m = static_cast<int>(std::min<std::size_t>(key.size(), 10000));
        // The bottom edge stays at row 190 and the key grows upwards: three sets give t = 144 and
        // a height of 46. From 18 sets on t is negative, hence clearTop.
        const int t = 174 - 10 * m;
        const int height = 10 * m + 16;
        const int clearTop = std::max(t, 0);
        canvas.fillRect(58, clearTop, 100, 190 - clearTop, 0);
        canvas.frame(58, t, 100, height, 7);
        canvas.text("KEY", 99, t + 3, 7);
        for (int j = 0; j < m; ++j) {
            const QLEaselSet& set = *key[static_cast<std::size_t>(j)];
            const int y = t + 15 + 10 * j;
            if (set.isLine || kind == 3)
                canvas.fillRect(64, y + 4, 12, 2, set.colour);
            else
                canvas.fillRect(64, y + 1, 12, 7, set.colour);
            canvas.text(capitalised(set.name), 82, y, 7);
        }
    }

    if (crosswire) {
        const int x = truncated(48 + static_cast<double>(*crosswire) * w + w / 2);
        if (x >= 0 && x <= 511)
            for (int y = 66; y <= 194; y += 2)
                canvas.set(x, y, 7);
    }
}

void easelPie(QLCanvas& canvas, const QLEaselDoc& doc) {
    clearWork(canvas, doc);
    struct Slice {
        double value;
        std::string label;
        double start = 0;
    };
    std::vector<Slice> slices;
    const QLEaselSet& set = doc.currentSet();
    for (std::size_t j = 0; j < set.values.size(); ++j) {
        const auto value = figure(set, j);
        // Zero and negative figures get no slice. The label goes by j, the place in the set,
        // because skipped figures shift the positions in slices.
        if (!value || !(*value > 0)) continue;
        slices.push_back({*value, j < doc.labels.size() ? doc.labels[j] : std::string()});
    }
    // With no slices only the title remains; past this line total is above zero and can be divided
    // by.
    if (slices.empty()) return;
    double total = 0;
    for (const auto& s : slices)
        total += s.value;
    double before = 0;
    for (auto& s : slices) {
        // Values of 1, 1 and 2 start at 0, pi / 2 and pi.
        s.start = before / total * 2 * std::numbers::pi;
        before += s.value;
    }

    static constexpr int pairs[6][2] = {{2, 2}, {4, 4}, {7, 7}, {2, 4}, {4, 7}, {2, 7}};
    for (int py = 74; py <= 198; ++py) {
        for (int px = 163; px <= 349; ++px) {
            const double dx = (px - 256) / 93.0, dy = (py - 136) / 62.0;
            if (dx * dx + dy * dy > 1) continue;
            // Zero points straight up and angles grow clockwise. atan2 gives the left half as
            // negative angles, which the next line moves to between pi and 2 pi.
            double angle = std::atan2(dx, -dy);
            if (angle < 0) angle += 2 * std::numbers::pi;
            std::size_t k = 0;
            for (std::size_t i = 0; i < slices.size(); ++i)
                if (slices[i].start <= angle) k = i;
            const int* pair = pairs[k % 6];
            canvas.set(px, py, (px + py) % 2 == 1 ? pair[0] : pair[1]);
        }
    }

    for (const auto& s : slices) {
        const double f = s.value / total;
        // The middle of the slice, half of its f * 2 * pi sweep; the label sits there, outside the
        // pie's radii of 93 and 62.
        const double a = s.start + f * std::numbers::pi;
        const std::string text = s.label + " " + std::to_string(static_cast<long long>(pixel(f * 100))) + "%";
        const int x = pixel(std::sin(a) * 119 + 256) - 3 * static_cast<int>(text.size());
        const int y = pixel(std::cos(a) * -74 + 136) - 5;
        canvas.text(text, x, y, 4);
    }
}

QLCursorOverlay drawEasel(QLCanvas& canvas, const EaselState& s) {
    canvas.fill(0);
    psControl(canvas, easelBoxes(), easelMenu(s), s.ui.showControl);
    const int kind = easelChartKind(s.doc.format);
    if (kind == 7)
        easelPie(canvas, s.doc);
    else
        easelBars(canvas, s.doc, kind, s.showCross ? std::optional<int>(s.cross) : std::nullopt);
    const QLCursorOverlay cursor = psInputLine(canvas, s.ui);
    const auto [first, second] = easelStatus(s);
    psStatus(canvas, first, second);
    return cursor;
}

void renderEasel(QLSession& session, EaselState& state) {
    session.cursorOverlay = drawEasel(session.canvas, state);
    session.dirty = true;
}

// SPDX-License-Identifier: GPL-2.0-or-later
#include "EaselDocument.hpp"

#include <cmath>
#include <limits>

#include "EaselData.hpp"
#include "PsionText.hpp"
#include "Text.hpp"

// The comparison is exact, including case, so callers lower a typed name before they search.
std::optional<int> QLEaselDoc::findSet(std::string_view name) const {
    for (std::size_t i = 0; i < sets.size(); ++i)
        if (sets[i].name == name) return static_cast<int>(i);
    return std::nullopt;
}

int QLEaselDoc::newSetColour() const {
    static constexpr int colours[] = {4, 2, 7};
    // The three colours repeat in turn: with 0, 1, 2 and 3 sets present the result is 4, 2, 7 and
    // 4 again.
    return colours[sets.size() % 3];
}

// Does not look for an existing set of this name; callers do that first.
void QLEaselDoc::addSet(std::string name) {
    QLEaselSet set;
    set.name = std::move(name);
    set.values.assign(labels.size(), std::nullopt);
    // Has to come before the push, because the colour depends on the number of sets already there.
    set.colour = newSetColour();
    sets.push_back(std::move(set));
    current = static_cast<int>(sets.size()) - 1;
}

void QLEaselDoc::insertPoint(int index) {
    // An index from 0 to the number of labels is valid; the latter appends. Labels and all sets
    // are changed together to keep one value per label.
    const auto at = static_cast<std::ptrdiff_t>(index);
    labels.insert(labels.begin() + at, std::string());
    for (auto& set : sets)
        set.values.insert(set.values.begin() + at, std::nullopt);
}

QLEaselDoc easelStartDoc() {
    QLEaselDoc doc;
    doc.labels = EaselTexts::months();
    // The vector takes its length from the labels, so they must be set first; its elements start
    // out absent, not zero.
    doc.sets.push_back({"figures", std::vector<std::optional<double>>(doc.labels.size()), 4, false});
    return doc;
}

namespace {

using psion::isLetter;
using psion::isNumeric;

// One formula over one point: the characters are the tokens. Nesting is limited so a long
// formula cannot exhaust the stack.
class PointFormula {
  public:
    // Keeps a reference and a view, so the document and the token string must outlive this object.
    // The tokens are expected in lower case and without blanks.
    PointFormula(const QLEaselDoc& doc, std::string_view tokens, std::size_t point)
        : doc_(doc), s_(tokens), point_(point) {}

    // Nothing on a syntax error or tokens left over; an absent result otherwise may be absent.
    std::optional<std::optional<double>> whole() {
        // The outer optional tells whether the formula reads, the inner one whether this point has
        // a figure. "1/0" reads but gives an absent figure, while "1+" and "2)" do not read.
        auto v = expr();
        if (failed_ || pos_ != s_.size()) return std::nullopt;
        return v;
    }

  private:
    using Value = std::optional<double>;
    static constexpr int kMaxNesting = 200;

    bool more() const { return pos_ < s_.size(); }
    // Call this only while more() is true.
    unsigned char cur() const { return static_cast<unsigned char>(s_[pos_]); }
    Value fail() {
        failed_ = true;
        return std::nullopt;
    }

    // Reads sums and differences from left to right: 10-4-3 becomes 6, then 3. The operands come
    // from term(), which is why products bind tighter.
    Value expr() {
        Value v = term();
        while (!failed_ && more() && (cur() == '+' || cur() == '-')) {
            const char op = static_cast<char>(cur());
            ++pos_;
            Value t = term();
            if (failed_) break;
            // An absent operand makes the result absent, but reading goes on, so a syntax error
            // further along is still found.
            v = (v && t) ? Value(op == '+' ? *v + *t : *v - *t) : std::nullopt;
        }
        return v;
    }
    Value term() {
        Value v = factor();
        while (!failed_ && more() && (cur() == '*' || cur() == '/')) {
            const char op = static_cast<char>(cur());
            ++pos_;
            Value f = factor();
            if (failed_) break;
            if (!v || !f)
                v = std::nullopt;
            else if (op == '*')
                v = *v * *f;
            else
                v = *f == 0 ? Value() : Value(*v / *f);
        }
        return v;
    }
    Value factor() {
        if (!more()) return fail();
        const unsigned char c = cur();
        if (c == '(') {
            if (++nesting_ > kMaxNesting) return fail();
            ++pos_;
            Value v = expr();
            // The nesting count is not restored on failure, since a failed parse is given up as a
            // whole.
            if (failed_ || !more() || cur() != ')') return fail();
            ++pos_;
            --nesting_;
            return v;
        }
        // The sign applies to the next factor alone, so -2*3 is read as (-2)*3, and 2*-3 is
        // allowed. Repeated signs recurse, so they count as nesting too.
        if (c == '-') {
            if (++nesting_ > kMaxNesting) return fail();
            ++pos_;
            Value v = factor();
            if (failed_) return v;
            --nesting_;
            return v ? Value(-*v) : std::nullopt;
        }
        if (isNumeric(c) || c == '.') {
            const std::size_t start = pos_;
            // Takes the whole run of digits and points first and checks it afterwards: ".5"
            // passes, while "." has no digit and "1.2.3" has two points.
            while (more() && (isNumeric(cur()) || cur() == '.'))
                ++pos_;
            int digits = 0, points = 0;
            for (std::size_t i = start; i < pos_; ++i) {
                const auto d = static_cast<unsigned char>(s_[i]);
                if (d == '.')
                    ++points;
                else if (psion::isAsciiDigit(d))
                    ++digits;
                else
                    return fail();
            }
            if (digits == 0 || points > 1) return fail();
            return Text::readReal(s_.substr(start, pos_ - start));
        }
        if (isLetter(c)) {
            const std::size_t start = pos_;
            // After its first letter a name may contain digits. A name that belongs to no set
            // fails the formula.
            while (more() && (isLetter(cur()) || isNumeric(cur())))
                ++pos_;
            auto set = doc_.findSet(s_.substr(start, pos_ - start));
            if (!set) return fail();
            // The index fits because every set holds one value per label.
            return doc_.sets[static_cast<std::size_t>(*set)].values[point_];
        }
        return fail();
    }

    const QLEaselDoc& doc_;
    std::string_view s_;
    std::size_t point_;
    std::size_t pos_ = 0;
    int nesting_ = 0;
    bool failed_ = false;
};

// "name = expression": leading equals signs skipped, the name up to the next one, the
// expression everything after it; an empty part is dropped.
std::vector<std::string_view> splitAtEquals(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') continue;
        // Leading equals signs add no part, and after the first real part the rest is kept whole:
        // "=a=b=c" gives "a" and "b=c".
        const bool appended = i > start;
        if (appended) parts.push_back(text.substr(start, i - start));
        start = i + 1;
        if (appended) break;
    }
    if (start < text.size()) parts.push_back(text.substr(start));
    return parts;
}

} // namespace

// The new figures are worked out for all points before the document is touched, so a failure at
// any point leaves it unchanged.
bool easelApplyFormula(QLEaselDoc& doc, std::string_view text) {
    const auto parts = splitAtEquals(text);
    if (parts.size() != 2) return false;
    const std::string name = psion::lower(psion::trimWhitespace(parts[0]));
    const std::string expression = psion::lower(psion::trimWhitespace(parts[1]));
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (!isLetter(c) && !isNumeric(c)) return false;
    std::string tokens;
    // Blanks are removed here because PointFormula does not skip them.
    for (unsigned char c : expression)
        if (!psion::isSpace(c)) tokens.push_back(static_cast<char>(c));

    // Kept apart from the set, so that "sales = sales * 1.1" reads the old figures at each point.
    std::vector<std::optional<double>> results;
    results.reserve(doc.labels.size());
    for (std::size_t i = 0; i < doc.labels.size(); ++i) {
        auto point = PointFormula(doc, tokens, i).whole();
        if (!point) return false;
        // The charts draw finite figures only: an overflow refuses the whole formula.
        if (*point && !std::isfinite(**point)) return false;
        results.push_back(*point);
    }
    // An existing set keeps its colour and line style and gets new figures; an unknown name adds a
    // set. Either way the set becomes current.
    if (auto set = doc.findSet(name)) {
        doc.sets[static_cast<std::size_t>(*set)].values = std::move(results);
        doc.current = *set;
    } else {
        doc.addSet(name);
        doc.currentSet().values = std::move(results);
    }
    return true;
}

int easelChartKind(int format) {
    // Formats 4, 5 and 6 draw the same kinds as 1, 2 and 3. Numbers out of range are limited
    // first, so -2 counts as 0 and 9 as 7.
    static constexpr int kinds[] = {0, 1, 2, 3, 1, 2, 3, 7};
    if (format < 0) format = 0;
    if (format > 7) format = 7;
    return kinds[format];
}

namespace {

// The nice scale of a value whose magnitude search stays well inside the doubles.
std::pair<double, double> niceScaleWithin(double x) {
    // Finds the power of ten that brings x / m into the range 1 to 10: 76 gives m = 10, and 0.03
    // gives m = 0.01 after two divisions.
    double m = 1;
    if (x > 10) {
        do
            m *= 10;
        while (x / m > 10);
    } else if (x < 1) {
        do
            m /= 10;
        while (x / m < 1);
    }
    static constexpr double steps[] = {0.1, 0.2, 0.5, 1, 2, 5, 10};
    for (double f : steps) {
        const double s = f * m;
        // The first step that needs at most eight intervals wins. For 76 the steps 1, 2 and 5 need
        // too many, while 10 needs 7.6, so the top is 8 * 10 = 80.
        if (x / s <= 8) return {std::ceil(x / s) * s, s};
    }
    return {x, x * 0.125};
}

} // namespace

std::pair<double, double> niceScale(double x) {
    // Written as a negated test so that NaN is caught here along with zero and negative values.
    if (!(x > 0)) return {10, 1};
    constexpr double kSmallest = 1e-300, kLargest = 1e300, kShift = 1e200;
    if (x >= kSmallest && x <= kLargest) return niceScaleWithin(x);
    // Beyond those the search would leave the doubles: scale by a power of ten around it. A
    // stack whose total overflowed counts as the largest double.
    x = std::min(x, std::numeric_limits<double>::max());
    // The shift moves x to a size the search can handle, and top and step are moved back by the
    // same factor below. For example, 1e305 is searched as about 1e105.
    auto [top, step] = x > kLargest ? niceScaleWithin(x / kShift) : niceScaleWithin(x * kShift);
    if (x > kLargest) {
        top *= kShift;
        step *= kShift;
    } else {
        top /= kShift;
        step /= kShift;
    }
    // Scaling there and back can round the top slightly below x, so a tiny relative shortfall is
    // accepted.
    if (std::isfinite(top) && top >= x * (1 - 1e-12) && step > 0) return {top, step};
    // Rounded out of the doubles (past the largest, or below the smallest step).
    return {x, x * 0.125 > 0 ? x * 0.125 : x};
}

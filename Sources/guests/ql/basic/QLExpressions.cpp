// SPDX-License-Identifier: GPL-2.0-or-later
// SuperBASIC expressions: a recursive descent over the tokens of one statement, from OR and
// XOR down to literals, functions and variables.
#include <charconv>
#include <cmath>
#include <ctime>
#include <random>

#include "QLBasic.hpp"
#include "QLSignal.hpp"
#include "QLWindow.hpp"
#include "RandomSource.hpp"
#include "Text.hpp"

namespace {

// The longest text an expression builds, as on the QL.
constexpr std::size_t kMaxText = 32767;

// Counts one level of nesting; deeper than the limit is "error in expression".
class Depth {
  public:
    // The throw comes before the count goes up, and a constructor that throws runs no destructor,
    // so the count stays balanced after a refusal.
    explicit Depth(int& depth) : depth_(depth) {
        if (depth_ >= QLBasic::kMaxExprDepth) qlFail("error in expression");
        ++depth_;
    }
    ~Depth() { --depth_; }
    // A copy would lower the shared count a second time when it is destroyed.
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;

  private:
    int& depth_;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string asText(const QLValue& v) {
    return v.isStr() ? v.text() : qlFormat(v.number());
}

bool truthy(double d) {
    return d != 0;
} // NaN counts as true

} // namespace

// The pointer leads into the statement's own tokens, so it still stands for the token after pos
// has moved on; primary relies on that.
const QLTok* QLParser::peek() const {
    return atEnd() ? nullptr : &toks[static_cast<std::size_t>(pos)];
}

// The position moves only on a match, so callers can try one token after another without stepping
// back.
bool QLParser::accept(const QLTok& t) {
    const QLTok* next = peek();
    if (next == nullptr || !(*next == t)) return false;
    ++pos;
    return true;
}

bool QLParser::acceptText(QLTok::Kind kind, std::string_view text) {
    const QLTok* next = peek();
    if (next == nullptr || next->kind != kind || next->text != text) return false;
    ++pos;
    return true;
}

std::optional<std::size_t> qlFindRepeat(const std::vector<QLRepeat>& stack, std::string_view name) {
    // Counts down with an unsigned index: the test comes before the decrement takes effect in the
    // body, so an empty stack ends at once.
    for (std::size_t i = stack.size(); i-- > 0;)
        if (stack[i].name == name) return i;
    return std::nullopt;
}

// Operators call this only once they need a number. Text is accepted when it reads as one after
// blanks at both ends are dropped: " 12 " gives 12.
double QLBasic::num(const QLValue& v) {
    if (v.isNum()) return v.number();
    std::string_view s = v.text();
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    const auto out = Text::readReal(s);
    if (!out) qlFail("error in expression");
    return *out;
}

// The port leaves the range check to its caller, and this is it; the cast to int is in range only
// after it.
QLWindow& QLBasic::window(long long channel) {
    if (channel < 0 || channel > 2) qlFail("channel not open");
    return port_.window(static_cast<int>(channel));
}

// Without "#" nothing is consumed and the default applies. With it, one comma or semicolon after
// the number is stepped over if present, and a fraction is cut off: #1.9 is channel 1.
QLWindow& QLBasic::channel(QLParser& p, int defaultChannel) {
    if (!p.acceptSym("#")) return window(defaultChannel);
    const double n = evalNum(p);
    // Keeps the later cast to a whole number defined; window then refuses what is outside 0 to 2.
    if (!std::isfinite(n) || std::fabs(n) > 1e18) qlFail("channel not open");
    if (!p.acceptSym(",")) p.acceptSym(";");
    return window(static_cast<long long>(std::trunc(n)));
}

// Every bracket and argument comes back through here, so this is where their nesting is counted.
QLValue QLBasic::evalExpr(QLParser& p) {
    Depth depth(exprDepth_);
    QLValue left = andExpr(p);
    // OR and XOR share one level and group from the left: 1 OR 1 XOR 1 is (1 OR 1) XOR 1, which
    // gives 0.
    for (;;) {
        const bool isOr = p.acceptWord("OR");
        if (!isOr && !p.acceptWord("XOR")) return left;
        // The right side is evaluated even when the left already decides, because evaluating is
        // also what moves the parser past it. Its errors therefore always surface.
        const QLValue right = andExpr(p);
        const double b = num(right), a = num(left);
        left = isOr ? (truthy(a) || truthy(b) ? 1.0 : 0.0) : (truthy(a) != truthy(b) ? 1.0 : 0.0);
    }
}

QLValue QLBasic::andExpr(QLParser& p) {
    QLValue left = notExpr(p);
    while (p.acceptWord("AND")) {
        const QLValue right = notExpr(p);
        const double b = num(right), a = num(left);
        left = truthy(a) && truthy(b) ? 1.0 : 0.0;
    }
    return left;
}

// NOT takes a whole comparison as its operand, so NOT a = b means NOT (a = b), and it binds
// tighter than AND.
QLValue QLBasic::notExpr(QLParser& p) {
    if (p.acceptWord("NOT")) {
        Depth depth(exprDepth_);
        return truthy(num(notExpr(p))) ? 0.0 : 1.0;
    }
    return compareExpr(p);
}

// Takes at most one comparison. Two texts compare as texts, anything else as numbers: "10" < "9"
// is true byte by byte, while "10" < 9 is false.
QLValue QLBasic::compareExpr(QLParser& p) {
    QLValue left = concatExpr(p);
    static constexpr std::string_view ops[] = {"=", "==", "<", ">", "<=", ">=", "<>"};
    std::string_view op;
    for (std::string_view o : ops)
        if (p.acceptSym(o)) {
            op = o;
            break;
        }
    // A lone operand goes up unchanged, so text survives the levels that would otherwise turn it
    // into a number.
    if (op.empty()) return left;
    const QLValue right = concatExpr(p);
    bool result = false;
    if (left.isStr() && right.isStr()) {
        const std::string& a = left.text();
        const std::string& b = right.text();
        if (op == "=")
            result = qlLower(a) == qlLower(b);
        else if (op == "==")
            result = a == b;
        else if (op == "<>")
            result = a != b;
        else if (op == "<")
            result = a < b;
        else if (op == ">")
            result = a > b;
        else if (op == "<=")
            result = a <= b;
        else
            result = a >= b;
    } else {
        const double a = num(left);
        const double b = num(right);
        if (op == "=" || op == "==")
            result = a == b;
        else if (op == "<>")
            result = !(a == b);
        else if (op == "<")
            result = a < b;
        else if (op == ">")
            result = a > b;
        else if (op == "<=")
            result = a <= b;
        else
            result = a >= b;
    }
    return result ? 1.0 : 0.0;
}

// Sums bind tighter than "&", so "a" & 1 + 2 adds first and then joins. Numbers are joined in
// their printed form.
QLValue QLBasic::concatExpr(QLParser& p) {
    QLValue left = addExpr(p);
    if (!p.acceptSym("&")) return left;
    std::string text = asText(left);
    do {
        text += asText(addExpr(p));
        // Checked after every piece, so a long chain stops at the first one that passes the limit.
        if (text.size() > kMaxText) qlFail("out of memory");
    } while (p.acceptSym("&"));
    return text;
}

QLValue QLBasic::addExpr(QLParser& p) {
    QLValue left = termExpr(p);
    for (;;) {
        const bool plus = p.acceptSym("+");
        if (!plus && !p.acceptSym("-")) return left;
        // The left side becomes a number only once an operator has been seen. The loop groups from
        // the left: 10 - 3 - 2 is 5.
        const double a = num(left);
        const double b = num(termExpr(p));
        left = plus ? a + b : a - b;
    }
}

QLValue QLBasic::termExpr(QLParser& p) {
    QLValue left = powerExpr(p);
    for (;;) {
        if (p.acceptSym("*")) {
            const double a = num(left);
            left = a * num(powerExpr(p));
            continue;
        }
        // The operators of this level are told apart by kind: 1 divides, 2 is MOD, 3 is DIV.
        int kind = 0;
        if (p.acceptSym("/"))
            kind = 1;
        else if (p.acceptWord("MOD"))
            kind = 2;
        else if (p.acceptWord("DIV"))
            kind = 3;
        else
            return left;
        const double b = num(powerExpr(p));
        // Must come before the division, which in floating point would give an infinity or NaN
        // instead of an error.
        if (b == 0) qlFail("overflow");
        const double a = num(left);
        left = kind == 1 ? a / b : kind == 2 ? std::fmod(a, b) : std::floor(a / b);
    }
}

// Recursion on the right side makes powers group from the right: 2 ^ 3 ^ 2 is 2 ^ 9, or 512. The
// base comes from unaryExpr, so a sign binds tighter: -2 ^ 2 is 4.
QLValue QLBasic::powerExpr(QLParser& p) {
    QLValue base = unaryExpr(p);
    if (!p.acceptSym("^")) return base;
    const double a = num(base);
    // A long chain of "^" recurses once per operator without passing evalExpr, so it needs its own
    // count.
    Depth depth(exprDepth_);
    const double b = num(powerExpr(p));
    return std::pow(a, b);
}

QLValue QLBasic::unaryExpr(QLParser& p) {
    if (p.acceptSym("-")) {
        // Rows of signs recurse too, without a bracket to count them.
        Depth depth(exprDepth_);
        return -num(unaryExpr(p));
    }
    if (p.acceptSym("+")) {
        Depth depth(exprDepth_);
        return unaryExpr(p);
    }
    return primary(p);
}

// The brackets are compulsory for functions that use this; evalExpr stops at the first token no
// level accepts, which must be the closing one.
QLValue QLBasic::argument(QLParser& p) {
    if (!p.acceptSym("(")) qlFail("bad line");
    QLValue v = evalExpr(p);
    if (!p.acceptSym(")")) qlFail("bad line");
    return v;
}

namespace {

// A bound of RND as a whole number; beyond what a whole number holds it is out of range.
long long rndBound(double v) {
    // The limit lies just under 2^63 (about 9.22e18), so the cast cannot overflow.
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) qlFail("out of range");
    return static_cast<long long>(std::trunc(v));
}

} // namespace

// Three forms: RND alone gives a fraction, RND(6) a whole number from 0 to 6, RND(3 TO 8) one from
// 3 to 8, both ends included.
QLValue QLBasic::rnd(QLParser& p) {
    RandomSource& random = port_.random();
    if (!p.acceptSym("(")) return random.uniform(0.0, 1.0);
    const long long a = rndBound(evalNum(p));
    long long lo = 0, hi = 0;
    if (p.acceptWord("TO")) {
        const long long b = rndBound(evalNum(p));
        // The distribution requires its lower bound first, so RND(8 TO 3) is put in order here.
        lo = std::min(a, b);
        hi = std::max(a, b);
    } else {
        // A single bound below 1 leaves only 0 to draw.
        hi = a < 1 ? 0 : a;
    }
    if (!p.acceptSym(")")) qlFail("bad line");
    // Drawn after the closing bracket is checked, so a malformed call does not use up a random
    // number.
    return static_cast<double>(std::uniform_int_distribution<long long>(lo, hi)(random.engine()));
}

// Only the year is fixed; month, day and time come from the port's wall clock in local time.
std::string QLBasic::dateText() {
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = port_.wallTime();
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "1984 %s %02d %02d:%02d:%02d", months[tm.tm_mon % 12], tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

QLValue QLBasic::primary(QLParser& p) {
    const QLTok* t = p.peek();
    if (t == nullptr) qlFail("error in expression");
    // Steps over the token first, so the functions below find the parser on their opening bracket.
    ++p.pos;
    switch (t->kind) {
    case QLTok::Kind::num:
        return t->number;
    case QLTok::Kind::str:
        return t->text;
    case QLTok::Kind::sym: {
        if (!t->isSym("(")) qlFail("error in expression");
        QLValue v = evalExpr(p);
        if (!p.acceptSym(")")) qlFail("bad line");
        return v;
    }
    case QLTok::Kind::word:
        break;
    }
    const std::string& w = t->text;
    if (w == "PI") return 3.141592653589793;
    if (w == "RND") return rnd(p);
    // Rounds down, not towards zero: INT(-2.5) is -3.
    if (w == "INT") return std::floor(num(argument(p)));
    if (w == "ABS") return std::fabs(num(argument(p)));
    if (w == "SQRT") {
        const double a = num(argument(p));
        // Written as a negated test so that NaN is refused as well.
        if (!(a >= 0)) qlFail("out of range");
        return std::sqrt(a);
    }
    if (w == "SIN") return std::sin(num(argument(p)));
    if (w == "COS") return std::cos(num(argument(p)));
    if (w == "TAN") return std::tan(num(argument(p)));
    if (w == "LEN") {
        const QLValue a = argument(p);
        // A number is measured by its printed form.
        return static_cast<double>(asText(a).size());
    }
    if (w == "CHR$") {
        const double a = num(argument(p));
        // The fraction is cut off before the range test, so 255.9 gives character 255 and -0.5
        // gives character 0.
        if (!std::isfinite(a) || std::trunc(a) < 0 || std::trunc(a) > 255) qlFail("out of range");
        return std::string(1, static_cast<char>(static_cast<unsigned char>(std::trunc(a))));
    }
    if (w == "DATE$") return dateText();
    // A keyword that is not a function above cannot stand as a variable.
    if (qlKeyword(w)) qlFail("error in expression");
    // Looked up with find, so reading an unset variable does not create it. Such a name reads as
    // an empty text when it ends in "$", else as 0.
    const auto found = vars.find(w);
    if (found != vars.end()) return found->second;
    if (!w.empty() && w.back() == '$') return std::string();
    return 0.0;
}

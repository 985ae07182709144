// SPDX-License-Identifier: GPL-2.0-or-later
#include "AbacusFuzz.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "AbacusFormula.hpp"

namespace {

bool sameBits(std::optional<double> a, std::optional<double> b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, &*a, sizeof x);
    std::memcpy(&y, &*b, sizeof y);
    return x == y;
}

} // namespace

bool abFuzzFormula(const std::uint8_t* data, std::size_t size) {
    // Layout: a cell count, then per cell a place (a 4 by 4 corner of the sheet), a kind and,
    // for texts and formulas, a length and that many bytes; the rest is the formula of A1.
    std::size_t at = 0;
    auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    QLSheet sheet;
    const int count = next() % 8;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t place = next();
        const std::string name = abCellName(place % 4, (place / 4) % 4 + 1);
        const std::uint8_t kind = next() % 3;
        if (kind == 1) {
            sheet[name] = QLCell::makeNum(static_cast<double>(static_cast<std::int8_t>(next())) / 4);
            continue;
        }
        const std::size_t wanted = next() % 24;
        const std::size_t length = std::min(wanted, size - at);
        std::string text(reinterpret_cast<const char*>(data) + at, length);
        at += length;
        sheet[name] = kind == 0 ? QLCell::makeText(text) : QLCell::makeFormula(text);
    }
    const std::size_t rest = size - std::min(at, size);
    sheet["A1"] = QLCell::makeFormula(std::string(reinterpret_cast<const char*>(data) + at, rest));

    // The direct reading is slow on cycles (its work grows with the power of the chain): a
    // small budget per cell, and a cell it cannot finish is no test. Whatever it finishes the
    // evaluator must finish too, with the same bits.
    AbacusEvaluator evaluator(sheet);
    for (int r = 1; r <= 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const std::string name = abCellName(c, r);
            AbWorkBudget budget{1'000};
            const auto direct = abValue(sheet, name, 0, &budget);
            const auto memoised = evaluator.value(AbRef{c, r});
            if (budget.spent()) continue;
            if (evaluator.exhausted() || !sameBits(direct, memoised)) return false;
        }
    }
    return true;
}

extern "C" int abacusFuzzOne(const std::uint8_t* data, std::size_t size) {
    if (!abFuzzFormula(data, size)) std::abort();
    return 0;
}

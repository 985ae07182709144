// SPDX-License-Identifier: GPL-2.0-or-later
#include "ScriptInput.hpp"

#include <cstdlib>
#include <optional>

#include "Cp437.hpp"
#include "Text.hpp"

namespace {

using E = DOSExtendedKey;

// A token name without its braces and the key it stands for. parseScript looks names up here, and
// scriptTokenHelp lists the same table, so a new entry works and shows in the help at once.
struct NamedKey {
    const char* name;
    DOSKey key;
};
const NamedKey kNamedKeys[] = {
    {"ENTER", DOSKey::enter()},     {"ESC", DOSKey::escape()},        {"BS", DOSKey::backspace()},
    {"TAB", DOSKey::tab()},         {"UP", DOSKey::ext(E::up)},       {"DOWN", DOSKey::ext(E::down)},
    {"LEFT", DOSKey::ext(E::left)}, {"RIGHT", DOSKey::ext(E::right)}, {"HOME", DOSKey::ext(E::home)},
    {"END", DOSKey::ext(E::end)},   {"DEL", DOSKey::ext(E::delete_)}, {"INS", DOSKey::ext(E::insert)},
    {"CTRL-C", DOSKey::ctrlC()},
};
constexpr int kFunctionKeys = 10; // {F1}..{F10}

// Names must match exactly, including case. Function keys are worked out from their number instead
// of being listed.
std::optional<DOSKey> namedKey(const std::string& name) {
    for (const auto& n : kNamedKeys)
        if (name == n.name) return n.key;
    // F with one or two digits; the range check below then turns away F0 and F11.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        const std::string digits = name.substr(1);
        if (digits.find_first_not_of("0123456789") == std::string::npos) {
            const int f = std::atoi(digits.c_str());
            // Extended codes for the function keys run on from 59: F1 is 59 and F10 is 68.
            if (f >= 1 && f <= kFunctionKeys) return DOSKey::ext(static_cast<E>(58 + f));
        }
    }
    return std::nullopt;
}

// "IDLE 2.5" gives 2.5. Only digits and points may follow the single space, so signs and exponents
// are refused, and so is anything above 1e7.
std::optional<double> idleSeconds(const std::string& name) {
    if (name.rfind("IDLE ", 0) != 0) return std::nullopt;
    const std::string number = name.substr(5);
    if (number.empty() || number.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    const auto v = Text::readReal(number);
    // Written as a negated comparison so that a NaN is refused too.
    if (!v || !(*v >= 0) || *v > 1e7) return std::nullopt;
    return v;
}

// Each character goes through the keyboard's own translation, as a key typed on the host would.
void typePlain(std::vector<ScriptStep>& steps, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // The lead byte gives the length of the UTF-8 sequence; a stray continuation byte counts
        // as one character.
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        // substr stops at the end of the text, so a sequence cut short there is not read past.
        const std::string_view one = text.substr(i, length);
        i += length;
        if (one == "\n") {
            steps.push_back({ScriptStep::Kind::key, DOSKey::enter(), 0});
        } else if (one == "\t") {
            steps.push_back({ScriptStep::Kind::key, DOSKey::tab(), 0});
        } else {
            HostKeyEvent event;
            event.text = std::string(one);
            event.textIgnoringModifiers = event.text;
            // A character the keyboard has no key for adds no step.
            if (const auto key = DOSKeyboard::translateEvent(event))
                steps.push_back({ScriptStep::Kind::key, *key, 0});
        }
    }
}

} // namespace

// Walks from brace to brace. plainStart marks the first character not yet turned into a step, and
// plain text is typed only when a token or the end of the script is reached.
std::vector<ScriptStep> parseScript(std::string_view text) {
    std::vector<ScriptStep> steps;
    std::size_t plainStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{') continue;
        const auto close = text.find('}', i + 1);
        // Without a closing brace no token can follow, so the rest is plain text.
        if (close == std::string_view::npos) break;
        const std::string name(text.substr(i + 1, close - i - 1));
        std::optional<ScriptStep> step;
        if (auto key = namedKey(name))
            step = ScriptStep{ScriptStep::Kind::key, *key, 0};
        else if (auto seconds = idleSeconds(name))
            step = ScriptStep{ScriptStep::Kind::idle, DOSKey{}, *seconds};
        else if (name == "AHEAD")
            step = ScriptStep{ScriptStep::Kind::ahead, DOSKey{}, 0};
        // The scan goes on just after this brace, not after the closing one, so "{{ENTER}" types a
        // brace and then Enter.
        if (!step) continue;
        // The text before the token has to go in first to keep the script's order.
        typePlain(steps, text.substr(plainStart, i - plainStart));
        steps.push_back(*step);
        plainStart = close + 1;
        // The loop's own increment then steps past the closing brace.
        i = close;
    }
    typePlain(steps, text.substr(plainStart));
    return steps;
}

std::string scriptTokenHelp() {
    std::string keys;
    for (const auto& n : kNamedKeys) {
        keys += keys.empty() ? "  " : " ";
        keys += std::string("{") + n.name + "}";
    }
    // Fixed text, so it has to be changed by hand together with kFunctionKeys.
    keys += " {F1}..{F10}";
    return "Plain characters are typed as keys; a line end is Enter, a tab is Tab.\n"
           "Keys by name:\n" +
           keys +
           "\n"
           "  {IDLE n}   let n seconds of virtual time pass (n may have a fraction)\n"
           "  {AHEAD}    queue the rest of the input at once, as type-ahead\n"
           "Brace text that is none of these is typed as it stands.\n";
}

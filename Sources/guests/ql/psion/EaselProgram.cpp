#include "EaselProgram.hpp"

#include <algorithm>
#include <cmath>

#include "EaselData.hpp"
#include "PsionText.hpp"

namespace {

using T = EaselTexts;

int labelCount(const EaselState& s) {
    return static_cast<int>(s.doc.labels.size());
}

std::string easelFileName(const std::string& trimmed) {
    std::string name = psion::lower(trimmed);
    if (!psion::endsWith(name, T::fileEnding)) name += T::fileEnding;
    return name;
}

void ask(EaselState& s, PsAsk question, std::string_view prompt, std::string suggestion) {
    s.ui.mode = PsMode::asking(question, std::string(prompt));
    s.ui.input = std::move(suggestion);
    s.ui.suggestion = true;
}

void menuKey(PsionHost& host, EaselState& s, const DOSKey& key) {
    s.ui.mode = PsMode::idle();
    if (key.isExtended(DOSExtendedKey::f1)) {
        host.help(T::help());
        return;
    }
    if (!key.isChar()) return;
    switch (psion::upper(key.value)) {
    case 'C':
        s.ui.mode = PsMode::change();
        break;
    case 'L':
        ask(s, PsAsk::load, T::filePrompt, std::string(T::loadSuggestion));
        break;
    case 'S':
        ask(s, PsAsk::save, T::filePrompt, s.ui.file.empty() ? std::string(T::saveSuggestion) : s.ui.file);
        break;
    case 'N':
        ask(s, PsAsk::newdata, T::namePrompt,
            std::string(T::newSetPrefix) + std::to_string(s.doc.sets.size() + 1));
        break;
    case 'V':
        ask(s, PsAsk::view, T::viewPrompt, s.doc.currentSet().name);
        break;
    case 'Z':
        s.ui.mode = PsMode::confirming(PsConfirm::zap);
        s.ui.message = T::zapConfirm;
        break;
    case 'Q':
        s.ui.mode = PsMode::confirming(PsConfirm::quit);
        s.ui.message = T::quitConfirm;
        break;
    case 'P':
        s.ui.message = T::printMessage;
        break;
    default:
        s.ui.message = T::notAvailable;
        break;
    }
}

void changeKey(EaselState& s, const DOSKey& key) {
    s.ui.mode = PsMode::idle();
    if (!key.isChar()) return;
    switch (psion::upper(key.value)) {
    case 'F':
        ask(s, PsAsk::format, T::formatPrompt, std::to_string(s.doc.format));
        break;
    case 'T':
        ask(s, PsAsk::title, T::titlePrompt, s.doc.title);
        break;
    default:
        s.ui.message = T::notAvailable;
        break;
    }
}

void idleKey(PsionHost& host, EaselState& s, const DOSKey& key) {
    s.ui.message.clear();
    if (key.isChar()) {
        const unsigned char c = key.value;
        if (c == '"') {
            s.ui.mode = PsMode::input(std::string(T::titleEntryPrompt));
            s.ui.input.clear();
        } else if (c == ' ') {
        } else {
            const bool number = psion::isNumeric(c) || c == '.' || c == '-';
            s.ui.mode = PsMode::input(std::string(number ? T::numberPrompt : T::formulaPrompt));
            s.ui.input.assign(1, static_cast<char>(c));
            s.showCross = true;
        }
        return;
    }
    if (key.kind == DOSKey::Kind::tab) {
        s.cross = (s.cross + 1) % labelCount(s);
        s.showCross = true;
        return;
    }
    if (key.kind != DOSKey::Kind::extended) return;
    switch (key.extendedKey()) {
    case DOSExtendedKey::left:
        s.cross = std::max(s.cross - 1, 0);
        s.showCross = true;
        break;
    case DOSExtendedKey::right:
        s.cross = std::min(s.cross + 1, labelCount(s) - 1);
        s.showCross = true;
        break;
    case DOSExtendedKey::f1:
        host.help(T::help());
        break;
    case DOSExtendedKey::f2:
        s.ui.showControl = !s.ui.showControl;
        break;
    case DOSExtendedKey::f3:
        s.ui.mode = PsMode::menu();
        break;
    case DOSExtendedKey::f4:
        s.doc.currentSet().values[static_cast<std::size_t>(s.cross)] = std::nullopt;
        break;
    case DOSExtendedKey::f5:
        s.doc.insertPoint(s.cross + 1);
        s.cross += 1;
        break;
    default:
        break;
    }
}

void enterEntry(EaselState& s) {
    const std::string& prompt = s.ui.mode.prompt;
    if (psion::startsWith(prompt, "text")) {
        s.doc.title = s.ui.input;
        return;
    }
    const std::string trimmed = psion::trimWhitespace(s.ui.input);
    if (psion::startsWith(prompt, "number")) {
        auto number = psion::readNumber(trimmed);
        // The charts draw finite figures only.
        if (!number || !std::isfinite(*number)) {
            s.ui.message = T::notANumber;
            return;
        }
        s.doc.currentSet().values[static_cast<std::size_t>(s.cross)] = *number;
        s.cross = std::min(s.cross + 1, labelCount(s) - 1);
        return;
    }
    if (!easelFormula(s, trimmed)) s.ui.message = T::badFormula;
}

void entryKey(EaselState& s, const DOSKey& key) {
    psEntryKey(s.ui, key, psion::startsWith(s.ui.mode.prompt, "text"), [&s] { enterEntry(s); });
}

} // namespace

bool easelKey(PsionHost& host, EaselState& s, const DOSKey& key) {
    switch (s.ui.mode.kind) {
    case PsMode::Kind::ask: {
        const PsAsk question = s.ui.mode.ask;
        if (psEdit(s.ui, key)) {
            s.ui.mode = PsMode::idle();
            easelAnswer(host, s, question, s.ui.input);
            s.ui.input.clear();
        }
        return false;
    }
    case PsMode::Kind::confirm: {
        const PsConfirm what = s.ui.mode.confirm;
        s.ui.mode = PsMode::idle();
        s.ui.message.clear();
        if (key.kind != DOSKey::Kind::enter) return false;
        if (what == PsConfirm::quit) return true;
        s.doc = easelStartDoc();
        s.cross = 0;
        s.ui.file.clear();
        return false;
    }
    case PsMode::Kind::menu:
        menuKey(host, s, key);
        return false;
    case PsMode::Kind::change:
        changeKey(s, key);
        return false;
    case PsMode::Kind::idle:
        idleKey(host, s, key);
        return false;
    case PsMode::Kind::input:
        entryKey(s, key);
        return false;
    }
    return false;
}

void easelAnswer(PsionHost& host, EaselState& s, PsAsk question, const std::string& answer) {
    const std::string trimmed = psion::trimWhitespace(answer);
    switch (question) {
    case PsAsk::load: {
        const std::string name = easelFileName(trimmed);
        host.whirr(1500);
        QLCartridge& cart = host.cartridge();
        const auto index = cart.findFile(name);
        const auto* doc = index ? cart.files[*index].content.as<QLCartContent::Easel>() : nullptr;
        if (!doc) {
            s.ui.message = std::string(T::fileNotFound) + name;
            return;
        }
        s.doc = doc->doc;
        s.cross = 0;
        s.showCross = false;
        s.ui.file = name;
        return;
    }
    case PsAsk::save: {
        const std::string name = easelFileName(trimmed);
        if (psSave(host, name, QLCartContent::easel(s.doc)))
            s.ui.file = name;
        else
            s.ui.message = T::driveFull;
        return;
    }
    case PsAsk::format: {
        auto n = psion::readInteger(trimmed);
        if (n && *n >= 0 && *n <= 7)
            s.doc.format = static_cast<int>(*n);
        else
            s.ui.message = T::badFormat;
        return;
    }
    case PsAsk::title:
        s.doc.title = answer;
        return;
    case PsAsk::newdata: {
        const std::string name = psion::lower(trimmed);
        if (name.empty()) return;
        if (auto set = s.doc.findSet(name))
            s.doc.current = *set;
        else
            s.doc.addSet(name);
        return;
    }
    case PsAsk::view: {
        if (auto set = s.doc.findSet(psion::lower(trimmed)))
            s.doc.current = *set;
        else
            s.ui.message = std::string(T::noFigures) + trimmed;
        return;
    }
    case PsAsk::goto_:
        return;
    }
}

bool easelFormula(EaselState& s, const std::string& text) {
    return easelApplyFormula(s.doc, text);
}

std::vector<PsControlBox> easelBoxes() {
    return T::boxes();
}

std::optional<PsMenu> easelMenu(const EaselState& s) {
    if (s.ui.mode.is(PsMode::Kind::menu)) return PsMenu{std::string(T::menuTitle), T::commands()};
    if (s.ui.mode.is(PsMode::Kind::change)) return PsMenu{std::string(T::changeTitle), T::changeItems()};
    return std::nullopt;
}

std::pair<std::string, std::string> easelStatus(const EaselState& s) {
    const int kind = easelChartKind(s.doc.format);
    const QLEaselSet& set = s.doc.currentSet();
    const char* style = kind == 7 ? "pie" : (kind == 3 || set.isLine) ? "line" : "bar 0";
    std::string first =
        "Format " + std::to_string(s.doc.format) + "     Figures: " + set.name + "     Style: " + style;
    const char* mode = "View Data";
    switch (s.ui.mode.kind) {
    case PsMode::Kind::ask:
    case PsMode::Kind::confirm:
    case PsMode::Kind::menu:
    case PsMode::Kind::change:
        mode = "Command";
        break;
    case PsMode::Kind::input:
        mode = "Enter Data";
        break;
    case PsMode::Kind::idle:
        break;
    }
    std::string second = std::string("Mode: ") + mode + "          Memory used: 23%          " + s.ui.file;
    return {first, second};
}

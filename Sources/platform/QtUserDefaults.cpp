#include "QtUserDefaults.hpp"

#include "DebugLog.hpp"

namespace {
QString qkey(const std::string& key) {
    return QString::fromStdString(key);
}
} // namespace

QtUserDefaults::QtUserDefaults() : settings_("Pelmora", "Pelmora") {}

std::optional<long long> QtUserDefaults::integer(const std::string& key) {
    const QVariant v = settings_.value(qkey(key));
    if (!v.isValid()) return std::nullopt;
    // The file stores text: only a whole number counts, "45.5" or "soon" do not.
    bool ok = false;
    const qlonglong n = v.toString().trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

void QtUserDefaults::setInteger(const std::string& key, long long value) {
    settings_.setValue(qkey(key), static_cast<qlonglong>(value));
    settings_.sync();
    if (settings_.status() != QSettings::NoError) debugLog("User defaults could not be written: " + key);
}

bool QtUserDefaults::boolean(const std::string& key) {
    const QVariant v = settings_.value(qkey(key));
    return v.isValid() && v.toBool();
}

void QtUserDefaults::setBoolean(const std::string& key, bool value) {
    settings_.setValue(qkey(key), value);
    settings_.sync();
    if (settings_.status() != QSettings::NoError) debugLog("User defaults could not be written: " + key);
}

void QtUserDefaults::remove(const std::string& key) {
    if (!settings_.contains(qkey(key))) return;
    settings_.remove(qkey(key));
    settings_.sync();
}

std::optional<std::string> QtUserDefaults::text(const std::string& key) {
    const QVariant v = settings_.value(qkey(key));
    if (!v.isValid()) return std::nullopt;
    return v.toString().toStdString();
}

void QtUserDefaults::setText(const std::string& key, const std::string& value) {
    settings_.setValue(qkey(key), QString::fromStdString(value));
    settings_.sync();
    if (settings_.status() != QSettings::NoError) debugLog("User defaults could not be written: " + key);
}

#pragma once
// User defaults in QSettings("Pelmora", "Pelmora"): ~/.config/Pelmora/Pelmora.conf.
#include <QSettings>

#include "HostPorts.hpp"

class QtUserDefaults final : public UserDefaults {
  public:
    QtUserDefaults();
    std::optional<long long> integer(const std::string& key) override;
    void setInteger(const std::string& key, long long value) override;
    bool boolean(const std::string& key) override;
    void setBoolean(const std::string& key, bool value) override;
    void remove(const std::string& key) override;
    std::optional<std::string> text(const std::string& key) override;
    void setText(const std::string& key, const std::string& value) override;

  private:
    QSettings settings_;
};

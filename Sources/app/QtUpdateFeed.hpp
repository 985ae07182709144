// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Fetches the release feed over https with Qt's network access and reads its items: an RSS
// channel whose items carry a version (element or enclosure attribute "version", any
// namespace), a display version ("shortVersionString"), a title and a release page ("link",
// else "releaseNotesLink").
#include <memory>

#include <QByteArray>
#include <QString>

#include "UpdateController.hpp"

class QNetworkAccessManager;

class QtUpdateFeed final : public UpdateFeed {
  public:
    static constexpr qint64 kMaxBytes = 1 << 20;
    static constexpr int kTimeoutMilliseconds = 30000;

    QtUpdateFeed();
    ~QtUpdateFeed() override;

    void read(const std::string& url, Done done) override;

    // The feed's items, or none with `error` set when it is no well-formed feed.
    static std::optional<std::vector<UpdateItem>> parse(const QByteArray& xml, QString* error);

  private:
    std::unique_ptr<QNetworkAccessManager> network_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

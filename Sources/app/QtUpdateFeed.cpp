// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtUpdateFeed.hpp"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QXmlStreamReader>

#ifndef PELMORA_VERSION
#define PELMORA_VERSION "0"
#endif

// Downloads an update feed and turns it into a list of items. read() starts the request and
// returns at once; when the reply finishes, its handler hands the whole body to the static parse()
// and passes the result or an error text to the callback. The network manager is made on the first
// read and kept for later ones. The handlers can outlive this object, so they hold a weak
// reference to alive_ and drop the result once it has expired.
QtUpdateFeed::QtUpdateFeed() = default;

QtUpdateFeed::~QtUpdateFeed() = default;

std::optional<std::vector<UpdateItem>> QtUpdateFeed::parse(const QByteArray& xml, QString* error) {
    std::vector<UpdateItem> items;
    std::optional<UpdateItem> item;
    std::string notes;
    QXmlStreamReader reader(xml);
    bool sawChannel = false;
    while (!reader.atEnd()) {
        reader.readNext();
        // Closing an item stores it, with the notes link standing in when no release page was
        // given. The reset makes later channel elements count as outside any item.
        if (reader.isEndElement() && reader.name() == QLatin1String("item") && item) {
            if (item->releasePage.empty()) item->releasePage = notes;
            items.push_back(std::move(*item));
            item.reset();
            continue;
        }
        if (!reader.isStartElement()) continue;
        const QStringView name = reader.name();
        if (name == QLatin1String("channel")) sawChannel = true;
        if (name == QLatin1String("item")) {
            item = UpdateItem{};
            notes.clear();
            continue;
        }
        // The channel's own title and link come before or between items and must not land in one.
        if (!item) continue;
        if (name == QLatin1String("enclosure")) {
            for (const QXmlStreamAttribute& a : reader.attributes()) {
                // An attribute fills only an empty field, while an element overwrites:
                // version="12" on the enclosure and an element holding 13 give 13 in either order.
                if (a.name() == QLatin1String("version") && item->version.empty())
                    item->version = a.value().toString().trimmed().toStdString();
                if (a.name() == QLatin1String("shortVersionString") && item->displayVersion.empty())
                    item->displayVersion = a.value().toString().trimmed().toStdString();
            }
            continue;
        }
        const auto text = [&] {
            return reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed().toStdString();
        };
        if (name == QLatin1String("title"))
            item->title = text();
        else if (name == QLatin1String("link"))
            item->releasePage = text();
        else if (name == QLatin1String("releaseNotesLink"))
            notes = text();
        else if (name == QLatin1String("version"))
            item->version = text();
        else if (name == QLatin1String("shortVersionString"))
            item->displayVersion = text();
    }
    // A broken document loses even the items already read. A channel without items is valid and
    // gives an empty list.
    if (reader.hasError() || !sawChannel) {
        if (error) *error = reader.hasError() ? reader.errorString() : QStringLiteral("not an RSS channel");
        return std::nullopt;
    }
    return items;
}

void QtUpdateFeed::read(const std::string& url, Done done) {
    if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    request.setTransferTimeout(kTimeoutMilliseconds);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Pelmora/" PELMORA_VERSION));
    QNetworkReply* reply = network_->get(request);
    // Shared by both handlers. It is set before abort(), which emits finished at once, so that
    // handler can name the size as the cause. Exactly 1048576 bytes still pass.
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, tooLarge](qint64 received, qint64) {
                         if (received > kMaxBytes && !*tooLarge) {
                             *tooLarge = true;
                             reply->abort();
                         }
                     });
    // alive_ is declared after network_ and so destroyed first: replies that end with the manager
    // already find it expired.
    std::weak_ptr<bool> alive = alive_;
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, tooLarge, alive, done = std::move(done)] {
                         reply->deleteLater();
                         if (alive.expired()) return;
                         if (*tooLarge) return done(std::nullopt, "the feed is larger than 1 MiB");
                         if (reply->error() != QNetworkReply::NoError)
                             return done(std::nullopt, reply->errorString().toStdString());
                         QString error;
                         auto items = parse(reply->readAll(), &error);
                         done(std::move(items), error.toStdString());
                     });
}

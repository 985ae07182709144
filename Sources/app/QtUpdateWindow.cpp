// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtUpdateWindow.hpp"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "DebugLog.hpp"

namespace {
// Shows the updater's messages in non-modal boxes and opens web pages in the desktop's browser.
// Each show call builds a box, ties its finished signal to the caller's callback, records it in
// open_ and returns before the user answers. Boxes delete themselves on closing, so open_ holds
// guarded pointers that turn null by themselves.
QMessageBox* makeBox(const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Pelmora Software Update"), text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    return box;
}

void present(QMessageBox* box) {
    box->show();
    box->raise();
    box->activateWindow();
}
} // namespace

QtUpdateWindow::~QtUpdateWindow() {
    // Boxes closed earlier read as null here, and deleting null does nothing.
    for (const QPointer<QMessageBox>& box : open_)
        delete box.data();
}

void QtUpdateWindow::showUpdate(const UpdateItem& item, const std::string& currentVersion,
                                std::function<void(bool)> done) {
    QMessageBox* box = makeBox(
        QStringLiteral("Pelmora %1 is available. You have %2.")
            .arg(QString::fromStdString(item.displayVersion), QString::fromStdString(currentVersion)));
    // Stays null without a release page, so the callback then gets false whichever way the box is
    // closed.
    QPushButton* page = nullptr;
    if (!item.releasePage.empty()) {
        box->setInformativeText(QStringLiteral("Its release page tells what is new and how to install it."));
        page = box->addButton(QStringLiteral("Open Release Page"), QMessageBox::AcceptRole);
    }
    box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    // Finished also comes when the box is dismissed without a button press, which counts as
    // "Later".
    QObject::connect(box, &QMessageBox::finished, box, [box, page, done = std::move(done)](int) {
        done(page && box->clickedButton() == page);
    });
    // Drops the entries of boxes already deleted, so the list does not grow with every message.
    open_.removeAll(nullptr);
    open_.append(box);
    present(box);
}

void QtUpdateWindow::showMessage(const std::string& text, std::function<void()> done) {
    QMessageBox* box = makeBox(QString::fromStdString(text));
    box->addButton(QMessageBox::Ok);
    QObject::connect(box, &QMessageBox::finished, box, [done = std::move(done)](int) { done(); });
    open_.removeAll(nullptr);
    open_.append(box);
    present(box);
}

void QtUpdateWindow::openInBrowser(const std::string& url) {
    if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(url))))
        debugLog("The browser could not be started for the release page");
}

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The updater's window: a small dialog that offers a newer version's release page or tells the
// result of a check, and the browser that opens the page.
#include <QList>
#include <QPointer>

#include "UpdateController.hpp"

class QMessageBox;

class QtUpdateWindow final : public UpdateUserInterface {
  public:
    ~QtUpdateWindow() override;
    void showUpdate(const UpdateItem& item, const std::string& currentVersion,
                    std::function<void(bool openPage)> done) override;
    void showMessage(const std::string& text, std::function<void()> done) override;
    void openInBrowser(const std::string& url) override;

  private:
    QList<QPointer<QMessageBox>> open_;
};

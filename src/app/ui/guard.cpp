/*
 * Message-box helpers around runGuarded. guarded logs an AccessDenied as a warning and rethrows
 * it. The failure callback then logs an error only when no refusal occurred, and always shows a
 * critical box. A refusal is therefore logged once, as a warning.
 */
#include "app/ui/guard.h"

#include "common/applog.h"
#include "common/error.h"
#include "records/roles.h"

#include <QApplication>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace cbc {

void showMessage(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.exec();
}

bool guarded(QWidget *parent, const std::function<void()> &handler)
{
    bool refused = false;
    const auto loggedHandler = [&handler, &refused] {
        try {
            handler();
        } catch (const AccessDenied &denied) {
            refused = true;
            applog::warning(u"已拒绝：%1"_s.arg(denied.text()));
            // Rethrown so runGuarded still reports the failure and guarded returns false.
            throw;
        }
    };
    return runGuarded(loggedHandler, [parent, &refused](const QString &text) {
        if (!refused)
            applog::error(text);
        QMessageBox::critical(parent, QApplication::applicationDisplayName(), text);
    });
}

} // namespace cbc

#include "app/ui/guard.h"

#include "common/error.h"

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
    return runGuarded(handler, [parent](const QString &text) {
        QMessageBox::critical(parent, QApplication::applicationDisplayName(), text);
    });
}

} // namespace cbc

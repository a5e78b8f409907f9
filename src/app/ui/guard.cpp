#include "app/ui/guard.h"

#include "common/error.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

using namespace Qt::StringLiterals;

namespace cbc {

QString currentErrorText()
{
    try {
        throw;
    } catch (const Error &e) {
        return e.text();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return u"未知错误"_s;
    }
}

void showMessage(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.exec();
}

bool guarded(QWidget *parent, const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (...) {
        const QString text = currentErrorText();
        QMessageBox::critical(parent, QApplication::applicationDisplayName(), text);
        return false;
    }
}

} // namespace cbc

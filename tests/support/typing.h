#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

// Replaces a box's text key by key, as the operator types it; Chinese too, which QTest::keyClicks
// cannot send.
inline void typeInto(QWidget *box, const QString &text)
{
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

/*
 * A GUI test of the outbox in the window. It queues two result sets, marks the second refused and
 * then signs in under each role. It checks the status bar counts, the dialog's rows and when the
 * resend button is enabled. For the administrator, resending puts the refused row back to waiting,
 * and the counts update after a refresh.
 */
#include "app/ui/outboxdialog.h"
#include "app/ui/outboxindicator.h"
#include "caserecords.h"
#include "messageboxcatcher.h"
#include "records/outbox.h"
#include "signedin.h"
#include "tempstore.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

// The outbox in the window: the counts in the status bar; only an administrator sends a refused
// message again.
class TestOutboxDialog : public QObject
{
    Q_OBJECT

private slots:
    void onlyAnAdministratorResendsARefusedMessage_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("mayResend");
        QTest::newRow("管理员") << int(cbc::Role::Administrator) << true;
        QTest::newRow("审核") << int(cbc::Role::Reviewer) << false;
        QTest::newRow("检验") << int(cbc::Role::Technician) << false;
    }
    void onlyAnAdministratorResendsARefusedMessage()
    {
        QFETCH(int, role);
        TempStore t;
        const QSqlDatabase db = t.store->database();
        cbc::OutboxRepository outbox(t.store->db());
        for (const QString &sample : {u"0001"_s, u"0002"_s})
            outbox.queueRelease(caserecords::addResultSet(db, caserecords::add(db, u"张三"_s, QDate(2026, 12, 13)), sample).toLongLong());
        // The message queued last is the refused one, and it shows as the dialog's second row.
        const qint64 refused = outbox.all().last().id;
        outbox.markRefused(refused, u"Patient unknown"_s);
        signInAs(*t.store, u"某人"_s, cbc::Role(role));

        cbc::OutboxIndicator indicator(*t.store);
        QCOMPARE(indicator.text(), u"待发送 1  被拒 1"_s);

        cbc::OutboxDialog dialog(*t.store);
        QCOMPARE(dialog.list()->rowCount(), 2);
        // Column 4 shows the state and column 7 the refusal reason.
        QCOMPARE(dialog.list()->item(1, 4)->text(), u"被拒"_s);
        QCOMPARE(dialog.list()->item(1, 7)->text(), u"Patient unknown"_s);
        dialog.list()->selectRow(0);
        QVERIFY(!dialog.resendButton()->isEnabled()); // a waiting one is not sent twice
        dialog.list()->selectRow(1);
        QFETCH(bool, mayResend);
        QCOMPARE(dialog.resendButton()->isEnabled(), mayResend);
        if (!mayResend)
            return;
        dialog.resendSelected();
        QCOMPARE(outbox.counts().refused, 0);
        QCOMPARE(dialog.list()->item(1, 4)->text(), u"待发送"_s);
        // The indicator text is read again only after refresh() is called.
        indicator.refresh();
        QCOMPARE(indicator.text(), u"待发送 2  被拒 0"_s);
    }
};

QTEST_MAIN(TestOutboxDialog)
#include "test_outboxdialog.moc"

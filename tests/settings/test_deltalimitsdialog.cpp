// The delta check table in 设置: the grid driven as the operator drives it.
#include "messageboxcatcher.h"
#include "records/datastore.h"
#include "records/deltalimits.h"
#include "settings/ui/deltalimitsdialog.h"
#include "signedin.h"
#include "tempstore.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDeltaLimitsDialog : public QObject
{
    Q_OBJECT

private slots:
    // The example file fills the grid; a wrong row is named and selected and nothing is stored until
    // every row is right.
    void anAdministratorImportsChecksAndStores()
    {
        TempStore t;
        signInAs(*t.store, u"管理"_s);
        cbc::DeltaLimitsDialog dialog(*t.store);
        QCOMPARE(dialog.grid->rowCount(), 0); // empty by default
        dialog.setFileChoosers([] { return QStringLiteral(CBCDESK_RESOURCES "/delta-limits-example.csv"); }, [] { return QString(); });
        dialog.importButton->click();
        const int rows = dialog.grid->rowCount();
        QVERIFY(rows > 0);
        QVERIFY(cbc::DeltaLimitRepository(t.store->db()).all().isEmpty()); // shown, not stored

        dialog.grid->setItem(1, 1, new QTableWidgetItem(u"abc"_s));
        {
            MessageBoxCatcher boxes;
            dialog.saveButton->click();
            QCOMPARE(boxes.texts(), QStringList{u"第 2 行：最大变化“abc”应为大于 0 的数字"_s});
        }
        QCOMPARE(dialog.grid->currentRow(), 1);
        QVERIFY(cbc::DeltaLimitRepository(t.store->db()).all().isEmpty());

        dialog.grid->setItem(1, 1, new QTableWidgetItem(u"100"_s));
        {
            MessageBoxCatcher boxes;
            dialog.saveButton->click();
            QCOMPARE(boxes.texts(), QStringList{u"已保存 %1 行差值检查"_s.arg(rows)});
        }
        QCOMPARE(cbc::DeltaLimitRepository(t.store->db()).all(), dialog.limitsInGrid());
    }

    void othersOnlyLook()
    {
        TempStore t;
        signInAs(*t.store, u"张检验"_s, cbc::Role::Technician);
        cbc::DeltaLimitsDialog dialog(*t.store);
        for (QPushButton *command : {dialog.addButton, dialog.removeButton, dialog.importButton, dialog.saveButton})
            QVERIFY(!command->isEnabled());
        QVERIFY(dialog.exportButton->isEnabled());
    }
};

QTEST_MAIN(TestDeltaLimitsDialog)
#include "test_deltalimitsdialog.moc"

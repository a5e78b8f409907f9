// The ranges by sex and age in 设置: the grid driven as the operator drives it.
#include "messageboxcatcher.h"
#include "records/datastore.h"
#include "records/patientranges.h"
#include "settings/ui/patientrangesdialog.h"
#include "signedin.h"
#include "tempstore.h"

#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using cbc::ReferenceRange;

namespace {

// Each field goes into the column matching its position in the list, replacing any item already
// there; the grid takes ownership of every new item.
void typeRow(QTableWidget *grid, int row, const QStringList &fields)
{
    for (int column = 0; column < fields.size(); ++column)
        grid->setItem(row, column, new QTableWidgetItem(fields[column]));
}

} // namespace

class TestPatientRangesDialog : public QObject
{
    Q_OBJECT

private slots:
    // A wrong row is named and selected, and nothing is stored until every row is right.
    void anAdministratorStoresOnlyASoundTable()
    {
        TempStore t;
        signInAs(*t.store, u"管理"_s);
        cbc::PatientRangeRepository ranges(t.store->db());
        // One WBC range, low 4 and high 10, is stored through the repository before the dialog is
        // built, so the dialog loads it into its first row.
        ranges.replaceAll({{u"WBC"_s, {}, {}, {}, u"4"_s, u"10"_s, {}, {}}}, t.store->session(), t.store->history());
        cbc::PatientRangesDialog dialog(*t.store);
        QCOMPARE(dialog.grid->rowCount(), 1);
        QCOMPARE(dialog.grid->item(0, 0)->text(), u"WBC"_s);

        // Add creates the second grid row that typeRow then fills.
        dialog.addButton->click();
        // The lower bound of 150 is above the upper bound of 115. The message calls this row 2,
        // counting from 1, while the grid index is 1.
        typeRow(dialog.grid, 1, {u"HGB"_s, u"女"_s, u"18y"_s, {}, u"150"_s, u"115"_s, {}, {}});
        {
            MessageBoxCatcher boxes;
            dialog.saveButton->click();
            QCOMPARE(boxes.texts(), QStringList{u"第 2 行：下限 150 不小于上限 115"_s});
        }
        // The refused row is made current, and the store still holds only the seeded range.
        QCOMPARE(dialog.grid->currentRow(), 1);
        QCOMPARE(ranges.all().size(), 1);

        // With the bounds swapped the row is sound, so saving stores both rows.
        typeRow(dialog.grid, 1, {u"HGB"_s, u"女"_s, u"18y"_s, {}, u"115"_s, u"150"_s, {}, {}});
        {
            MessageBoxCatcher boxes;
            dialog.saveButton->click();
            QCOMPARE(boxes.texts().size(), 1);
            // Only the start of the message is fixed, so any text after the count is accepted.
            QVERIFY(boxes.texts()[0].startsWith(u"已保存 2 条参考范围"_s));
        }
        // The second stored range matches the typed row field for field, empty fields included.
        QCOMPARE(ranges.all()[1], (ReferenceRange{u"HGB"_s, u"女"_s, u"18y"_s, {}, u"115"_s, u"150"_s, {}, {}}));
    }

    // A CSV file fills the grid; 保存 stores it.
    void aFileIsReadIntoTheGrid()
    {
        TempStore t;
        signInAs(*t.store, u"管理"_s);
        cbc::PatientRangesDialog dialog(*t.store);
        const QString path = t.dir.filePath(u"ranges.csv"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A header line and one PLT row with no sex or ages, low 125, high 350, critical low 20
        // and no critical high.
        file.write("code,sex,age_from,age_to,low,high,critical_low,critical_high\nPLT,,,,125,350,20,\n");
        file.close();
        // The first chooser is the one import calls, so it returns the file's path without showing
        // a file dialog.
        dialog.setFileChoosers([path] { return path; }, [] { return QString(); });
        dialog.importButton->click();
        QCOMPARE(dialog.rangesInGrid(), (QList<ReferenceRange>{{u"PLT"_s, {}, {}, {}, u"125"_s, u"350"_s, u"20"_s, {}}}));
        // Import only fills the grid; nothing is stored until Save.
        QVERIFY(cbc::PatientRangeRepository(t.store->db()).all().isEmpty());
    }

    // Someone who may not change ranges sees them and cannot edit.
    void aTechnicianOnlyLooks()
    {
        TempStore t;
        signInAs(*t.store, u"张检验"_s, cbc::Role::Technician);
        cbc::PatientRangesDialog dialog(*t.store);
        for (QPushButton *command : {dialog.addButton, dialog.removeButton, dialog.importButton, dialog.saveButton})
            QVERIFY(!command->isEnabled());
        QVERIFY(dialog.exportButton->isEnabled());
        // Besides the disabled commands, the grid cannot be put into editing.
        QCOMPARE(dialog.grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    }
};

QTEST_MAIN(TestPatientRangesDialog)
#include "test_patientrangesdialog.moc"

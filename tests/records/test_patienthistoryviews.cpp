#include "caserecords.h"
#include "records/deltalimits.h"
#include "records/resultsetlists.h"
#include "records/ui/datasetgrid.h"
#include "records/ui/historyviews.h"
#include "records/ui/patienthistorypanel.h"
#include "records/ui/patienthistoryviews.h"
#include "signedin.h"
#include "tempstore.h"

#include <QCheckBox>
#include <QLabel>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A case record of that 病历号 with one result set measured then, HGB at `hgb`; returns the set's id.
qint64 addMeasured(const QSqlDatabase &db, const QString &caseNumber, const QString &measuredAt, const QString &hgb,
                   QString *recordNo = nullptr)
{
    const QString no = caserecords::add(db, u"钱芳"_s, QDate(2026, 11, 1));
    cbc::execSql(db, u"UPDATE x SET sex = '女', blh = :b WHERE no = :n"_s, {{u":b"_s, caseNumber}, {u":n"_s, no.toLongLong()}});
    const QString id = caserecords::addResultSet(db, no, u"0001"_s);
    cbc::execSql(db, u"UPDATE shuju SET riqi = :r WHERE id = :i"_s, {{u":r"_s, measuredAt}, {u":i"_s, id.toLongLong()}});
    cbc::execSql(db, u"UPDATE bl_suju SET jiegou = :v WHERE hao = :h AND name = 'HGB'"_s, {{u":v"_s, hgb}, {u":h"_s, id}});
    if (recordNo)
        *recordNo = no;
    return id.toLongLong();
}

// The result grid with its 修改记录 and its patient history, as the main window has them.
struct Views
{
    QWidget window;
    cbc::DatasetGrid resultGrid;
    cbc::HistoryViews history;
    cbc::PatientHistoryViews patient;

    explicit Views(cbc::DataStore &store)
        : resultGrid(store.resultItems(), {{u" "_s, u"name"_s}, {u"结果"_s, u"jiegou"_s}, {u"↑↓"_s, u"fx"_s}}, &window)
        , history(store, &resultGrid, &resultGrid, &window)
        , patient(store, &resultGrid, &history, &window)
    {
    }

    // The flag cell of a parameter as the grid draws it, and its tooltip.
    std::pair<QString, QString> flagCell(const QString &code)
    {
        QAbstractItemModel *model = resultGrid.model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString().trimmed() != code)
                continue;
            const QModelIndex flag = model->index(row, 2);
            if (!dynamic_cast<cbc::DeltaMarkDelegate *>(resultGrid.itemDelegateForIndex(flag)))
                return {u"(no delta delegate)"_s, {}};
            const QString shown = cbc::DeltaMarkDelegate::textOf(flag);
            return {shown, flag.data(Qt::ToolTipRole).toString()};
        }
        return {};
    }
};

void show(cbc::DataStore &store, const QString &recordNo, qint64 setId)
{
    QVERIFY(cbc::showResultSetInLists(store, recordNo, setId));
    QCoreApplication::processEvents(); // the panel follows the items list once it settled
}

} // namespace

class TestPatientHistoryViews : public QObject
{
    Q_OBJECT

private slots:
    // Beyond the delta table: "Δ" after the flag, the previous value and time in the tooltip; the
    // panel lists the earlier result set and compares it with the current one.
    void theGridMarksADeltaAndThePanelCompares()
    {
        TempStore t;
        signInAs(*t.store, u"管理"_s);
        cbc::DeltaLimitRepository(t.store->db()).replaceAll({{u"HGB"_s, u"20"_s, u"7"_s}}, t.store->session(), t.store->history());
        const QSqlDatabase db = t.store->database();
        addMeasured(db, u"B42"_s, u"2026-11-28 08:15:00"_s, u"160"_s);
        QString current;
        const qint64 setId = addMeasured(db, u"B42"_s, u"2026-12-01 10:30:15"_s, u"135"_s, &current);
        Views views(*t.store);
        show(*t.store, current, setId);

        const auto [shown, tooltip] = views.flagCell(u"HGB"_s);
        QCOMPARE(shown, u"Δ"_s);
        QCOMPARE(tooltip, u"Δ 上次 160（2026-11-28 08:15:00），变化 -25"_s);
        QCOMPARE(views.flagCell(u"WBC"_s).first, u"↑"_s); // unchanged, unmarked

        cbc::PatientHistoryPanel *panel = views.patient.panel;
        QCOMPARE(panel->earlierList->rowCount(), 1);
        QCOMPARE(panel->earlierList->item(0, 0)->text(), u"2026-11-28 08:15:00"_s);
        QCOMPARE(panel->earlierList->item(0, 2)->text(), u"1"_s);
        panel->compareWith(0);
        const QList<QTableWidgetItem *> hgb = panel->comparison->findItems(u"HGB"_s, Qt::MatchStartsWith);
        QCOMPARE(hgb.size(), 1);
        QCOMPARE(panel->comparison->item(hgb.first()->row(), 2)->text(), u"160"_s);
        QCOMPARE(panel->comparison->item(hgb.first()->row(), 3)->text(), u"-25"_s);
        QVERIFY(panel->possibleSamePatient->isHidden());
    }

    // Without a 病历号 the same name and sex are offered and listed only once the operator ticks the
    // offer; the Δ marks never count them.
    void theOfferIsTakenByTicking()
    {
        TempStore t;
        signInAs(*t.store, u"管理"_s);
        cbc::DeltaLimitRepository(t.store->db()).replaceAll({{u"HGB"_s, u"20"_s, u"7"_s}}, t.store->session(), t.store->history());
        const QSqlDatabase db = t.store->database();
        addMeasured(db, {}, u"2026-11-28 08:15:00"_s, u"160"_s);
        QString current;
        const qint64 setId = addMeasured(db, {}, u"2026-12-01 10:30:15"_s, u"135"_s, &current);
        Views views(*t.store);
        show(*t.store, current, setId);

        cbc::PatientHistoryPanel *panel = views.patient.panel;
        QVERIFY(!panel->possibleSamePatient->isHidden());
        QVERIFY(panel->possibleSamePatient->text().contains(u"可能为同一病人"_s));
        QCOMPARE(panel->earlierList->rowCount(), 0);
        panel->possibleSamePatient->setChecked(true);
        QCOMPARE(panel->earlierList->rowCount(), 1);
        QVERIFY(panel->earlierList->item(0, 3)->text().contains(u"可能为同一病人"_s));
        QCOMPARE(views.flagCell(u"HGB"_s).first, QString());
    }
};

QTEST_MAIN(TestPatientHistoryViews)
#include "test_patienthistoryviews.moc"

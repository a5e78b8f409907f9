#include "common/fileerrors.h"
#include "common/error.h"
#include "records/recordediting.h"
#include "records/resultsetlists.h"
#include "db/sqlexec.h"
#include "app/provisioning.h"
#include "app/reportinputs.h"
#include "report/templatereader.h"
#include "tempstore.h"

#include <QImage>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <QTest>

using namespace Qt::StringLiterals;

// What the report takes from the datasets as they stand, and from the data folder.
class TestReportInputs : public QObject
{
    Q_OBJECT

    // A case record with one result set of two items, both lists loaded as the window has them.
    struct Rig
    {
        TempStore t;
        cbc::DataFolder folder{t.dir.path()};
        QString setId;

        Rig()
        {
            folder.createFolders();
            QImage chart(432, 300, QImage::Format_RGB32);
            chart.fill(Qt::white);
            for (int n = 1; n <= 3; ++n)
                chart.save(folder.chartPicture(n), "BMP");
            cbc::execSql(t.store->database(), u"INSERT INTO x (name) VALUES ('白血明')"_s);
            setId = insertResultSet(u"1"_s);
            cbc::execSql(t.store->database(),
                         u"INSERT INTO bl_suju (hao, name, jiegou) VALUES (:id, 'WBC', '11.2'), (:id, 'RBC', '4.6')"_s,
                         {{u":id"_s, setId}});
            cases().setStatement(u"select * from x"_s);
            cases().open();
            cbc::listResultSetsOfCurrentCase(*t.store);
            cbc::listItemsOfCurrentResultSet(*t.store);
            t.store->settings().open();
        }
        cbc::Dataset &cases() { return t.store->caseRecords(); }
        cbc::Dataset &items() { return t.store->resultItems(); }
        // As the window's preview: the keys of the current rows.
        cbc::ReportData collect()
        {
            return cbc::collectReportData(t.store->db(), cbc::shownReportKeys(*t.store), folder);
        }
        cbc::ReportData collectByKey(qint64 recordNo, std::optional<qint64> resultSetId)
        {
            return cbc::collectReportData(t.store->db(), {recordNo, resultSetId, true}, folder);
        }
        QString insertResultSet(const QString &recordNo)
        {
            QSqlQuery q = cbc::execSql(t.store->database(),
                                       u"INSERT INTO shuju (hao, id2, riqi) VALUES (:hao, ' 0012', '2026-12-13 09:30') RETURNING id"_s,
                                       {{u":hao"_s, recordNo}});
            q.next();
            return q.value(0).toString();
        }
        // The error collect() throws; empty when it throws none.
        QString refusal()
        {
            try {
                collect();
            } catch (const cbc::Error &e) {
                return e.text();
            }
            return {};
        }
    };

private slots:
    void theRowsOfTheKeys()
    {
        Rig rig;
        const cbc::ReportData data = rig.collectByKey(1, rig.setId.toLongLong());
        QCOMPARE(data.caseRecord.value(u"name"_s).toString(), u"白血明"_s);
        QCOMPARE(data.settings.value(u"reportname"_s).toString(), u"血常规检验报告单"_s);
        QCOMPARE(data.resultItems.size(), 2);
        QCOMPARE(data.resultItems.at(1).value(u"jiegou"_s).toString(), u"4.6"_s);
        QCOMPARE(data.pictures.value(u"p2"_s).size(), QSize(432, 300));
        QCOMPARE(data.reportDate, QDate::currentDate());
        // The run the paper shows, as the analyzer sent it; no value corrected, so no note.
        QCOMPARE(data.sample.value(u"id2"_s).toString(), u"0012"_s);
        QCOMPARE(data.sample.value(u"riqi"_s).toString(), u"2026-12-13 09:30"_s);
        QCOMPARE(data.sample.value(u"note"_s).toString(), QString());
    }

    // A corrected value is printed marked, and the note explains the mark; the others print as stored.
    void aCorrectedValueIsMarked()
    {
        Rig rig;
        rig.items().first();
        rig.items().setValue(u"jiegou"_s, u"9.5"_s);
        rig.items().post();
        const cbc::ReportData data = rig.collect();
        QCOMPARE(data.resultItems.at(0).value(u"jiegou"_s).toString(), u"9.5 *"_s);
        QCOMPARE(data.resultItems.at(1).value(u"jiegou"_s).toString(), u"4.6"_s);
        QCOMPARE(data.sample.value(u"note"_s).toString(), u"*已修改"_s);
    }

    // The keys decide, not which rows the lists hold or have current: another case record and its
    // result set listed, a later result set of the record stored in front of the asked one.
    void readByKeyWhateverTheListsShow()
    {
        Rig rig;
        cbc::execSql(rig.t.store->database(), u"INSERT INTO x (name) VALUES ('李小红')"_s);
        const QString other = rig.insertResultSet(u"2"_s);
        const QString asked = rig.insertResultSet(u"1"_s);
        cbc::execSql(rig.t.store->database(), u"UPDATE bl_suju SET hao = :id"_s, {{u":id"_s, asked}});
        rig.insertResultSet(u"1"_s);
        cbc::execSql(rig.t.store->database(), u"INSERT INTO bl_suju (hao, name, jiegou) VALUES (:id, 'WBC', '3.3')"_s,
                     {{u":id"_s, other}});
        cbc::RecordEditing editing(*rig.t.store);
        rig.cases().close();
        rig.cases().open();
        rig.cases().moveTo(1);
        editing.caseRecordClicked();
        QCOMPARE(rig.items().rowCount(), 1);

        const cbc::ReportData data = rig.collectByKey(1, asked.toLongLong());
        QCOMPARE(data.caseRecord.value(u"name"_s).toString(), u"白血明"_s);
        QCOMPARE(data.resultItems.size(), 2);
        QCOMPARE(data.resultItems.at(0).value(u"jiegou"_s).toString(), u"11.2"_s);
        QCOMPARE(data.pictures.size(), 3);
    }

    // A report needs a result set of the record itself: another record's, or none, prints no report
    // at all rather than an official-looking empty one or another patient's results.
    void theResultSetMustBelongToTheRecord_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("withSet");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("its own") << u"1"_s << true << QString();
        QTest::newRow("another record's") << u"2"_s << true << u"该病历没有检验结果"_s;
        QTest::newRow("none") << u"1"_s << false << u"该病历没有检验结果"_s;
    }

    void theResultSetMustBelongToTheRecord()
    {
        QFETCH(QString, owner);
        QFETCH(bool, withSet);
        QFETCH(QString, refusal);
        Rig rig;
        const QString setId = rig.insertResultSet(owner);
        cbc::execSql(rig.t.store->database(), u"UPDATE bl_suju SET hao = :id"_s, {{u":id"_s, setId}});
        try {
            const cbc::ReportData data =
                rig.collectByKey(1, withSet ? std::optional<qint64>(setId.toLongLong()) : std::nullopt);
            QVERIFY(refusal.isEmpty());
            QCOMPARE(data.caseRecord.value(u"no"_s).toString(), u"1"_s);
            QCOMPARE(data.resultItems.size(), 2);
            QCOMPARE(data.pictures.size(), 3);
        } catch (const cbc::Error &e) {
            QCOMPARE(e.text(), refusal);
        }
    }

    // Right after a result set was deleted the result items are closed: nothing is printed until the
    // operator picks the result set left, and the dataset stays closed; with none left, there is none.
    void rightAfterAResultSetWasDeleted_data()
    {
        QTest::addColumn<bool>("anotherLeft");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("another left") << true << u"请选择结果记录"_s;
        QTest::newRow("none left") << false << u"该病历没有检验结果"_s;
    }
    void rightAfterAResultSetWasDeleted()
    {
        QFETCH(bool, anotherLeft);
        QFETCH(QString, refusal);
        Rig rig;
        if (anotherLeft)
            rig.insertResultSet(u"1"_s);
        cbc::RecordEditing editing(*rig.t.store);
        editing.caseRecordClicked();
        QCOMPARE(rig.items().rowCount(), 2);
        editing.deleteResultSet();

        QCOMPARE(rig.refusal(), refusal);
        QVERIFY(!rig.items().isOpen());
    }

    // The lists still holding the results of the case record selected before 新建病历 never print them
    // under the new patient's name.
    void resultsOfAnotherCaseRecordAreLeftOut()
    {
        Rig rig;
        cbc::RecordEditing editing(*rig.t.store);
        editing.caseRecordClicked();
        QCOMPARE(rig.collect().resultItems.size(), 2);

        editing.newCaseRecord(QDate::currentDate());
        QCOMPARE(rig.refusal(), u"该病历没有检验结果"_s);
    }

    void noCurrentCaseRecord()
    {
        Rig rig;
        rig.cases().close();
        try {
            rig.collect();
            QFAIL("no error");
        } catch (const cbc::Error &e) {
            QCOMPARE(e.text(), u"请选择病历"_s);
        }
    }

    void anUnreadablePictureIsNamed()
    {
        Rig rig;
        QFile picture(rig.folder.chartPicture(3));
        QVERIFY(picture.open(QIODevice::WriteOnly | QIODevice::Truncate));
        picture.write("not a bitmap");
        picture.close();
        try {
            rig.collect();
            QFAIL("no error");
        } catch (const cbc::Error &e) {
            QVERIFY2(e.text().contains(QDir::toNativeSeparators(rig.folder.chartPicture(3))), qPrintable(e.text()));
        }
    }

    void aMissingTemplateFallsBackWithANotice()
    {
        Rig rig;
        QVERIFY(!QFileInfo::exists(rig.folder.reportTemplate()));
        const cbc::LoadedTemplate loaded = cbc::loadReportTemplate(rig.folder);
        QCOMPARE(loaded.notice, u"报表模板 %1 不存在，使用内置的报表格式"_s.arg(QDir::toNativeSeparators(rig.folder.reportTemplate())));
        QCOMPARE(loaded.layout.bands.size(), 6);
    }

    // The template written at first start: the built-in one whole and nothing beside it; an operator's
    // own stays; a folder that is not there is an error with the system's reason.
    void theTemplateWrittenAtFirstStart()
    {
        QTemporaryDir dir;
        const cbc::DataFolder folder(dir.path());
        try {
            cbc::installReportTemplate(folder);
            QFAIL("no error");
        } catch (const cbc::Error &e) {
            QVERIFY2(e.text().contains(QDir::toNativeSeparators(folder.reportTemplate()) + u"："_s
                                       + cbc::systemErrorText(ENOENT)),
                     qPrintable(e.text()));
        }
        folder.createFolders();
        cbc::installReportTemplate(folder);
        QFile written(folder.reportTemplate());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), cbc::builtInTemplateXml());
        written.close();
        const QDir shuju = QFileInfo(folder.reportTemplate()).absoluteDir();
        QCOMPARE(shuju.entryList(QDir::Files | QDir::Hidden), QStringList{u"report.xml"_s});

        QVERIFY(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
        written.write("<report/>");
        written.close();
        cbc::installReportTemplate(folder);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("<report/>"));
    }
};

QTEST_MAIN(TestReportInputs)
#include "test_reportinputs.moc"

#include "common/fileerrors.h"
#include "common/error.h"
#include "records/recordediting.h"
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

    struct Rig
    {
        TempStore t;
        cbc::DataFolder folder{t.dir.path()};

        Rig()
        {
            folder.createFolders();
            QImage chart(432, 300, QImage::Format_RGB32);
            chart.fill(Qt::white);
            for (int n = 1; n <= 3; ++n)
                chart.save(folder.chartPicture(n), "BMP");
            cbc::execSql(t.store->database(), u"INSERT INTO x (name) VALUES ('白血明')"_s);
            cbc::execSql(t.store->database(),
                         u"INSERT INTO bl_suju (hao, name, jiegou) VALUES ('7', 'WBC', '11.2'), ('7', 'RBC', '4.6')"_s);
            cases().setStatement(u"select * from x"_s);
            cases().open();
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
            QSqlQuery q = cbc::execSql(t.store->database(), u"INSERT INTO shuju (hao) VALUES (:hao) RETURNING id"_s,
                                       {{u":hao"_s, recordNo}});
            q.next();
            return q.value(0).toString();
        }
    };

private slots:
    void theRowsOfTheKeys()
    {
        Rig rig;
        const cbc::ReportData data = rig.collectByKey(1, 7);
        QCOMPARE(data.caseRecord.value(u"name"_s).toString(), u"白血明"_s);
        QCOMPARE(data.settings.value(u"reportname"_s).toString(), u"血常规检验报告单"_s);
        QCOMPARE(data.resultItems.size(), 2);
        QCOMPARE(data.resultItems.at(1).value(u"jiegou"_s).toString(), u"4.6"_s);
        QCOMPARE(data.pictures.value(u"p2"_s).size(), QSize(432, 300));
        QCOMPARE(data.reportDate, QDate::currentDate());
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

    // Asked for with another case record's result set, the report prints neither its items nor the
    // charts; without a result set, no items but the charts as they were drawn.
    void theResultSetMustBelongToTheRecord_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("withSet");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("pictures");
        QTest::newRow("its own") << u"1"_s << true << 2 << 3;
        QTest::newRow("another record's") << u"2"_s << true << 0 << 0;
        QTest::newRow("none") << u"1"_s << false << 0 << 3;
    }

    void theResultSetMustBelongToTheRecord()
    {
        QFETCH(QString, owner);
        QFETCH(bool, withSet);
        QFETCH(int, items);
        QFETCH(int, pictures);
        Rig rig;
        const QString setId = rig.insertResultSet(owner);
        cbc::execSql(rig.t.store->database(), u"UPDATE bl_suju SET hao = :id"_s, {{u":id"_s, setId}});
        const cbc::ReportData data = rig.collectByKey(1, withSet ? std::optional<qint64>(setId.toLongLong()) : std::nullopt);
        QCOMPARE(data.caseRecord.value(u"no"_s).toString(), u"1"_s);
        QCOMPARE(data.resultItems.size(), items);
        QCOMPARE(data.pictures.size(), pictures);
    }

    // Right after a result set was deleted the result items are closed and hold the deletion: the
    // report prints the case record with an empty table and leaves that dataset closed.
    void rightAfterAResultSetWasDeleted()
    {
        Rig rig;
        QSqlQuery q = cbc::execSql(rig.t.store->database(), u"INSERT INTO shuju (hao) VALUES ('1') RETURNING id"_s);
        q.next();
        const QString setId = q.value(0).toString();
        q.finish();
        cbc::execSql(rig.t.store->database(), u"UPDATE bl_suju SET hao = :id"_s, {{u":id"_s, setId}});
        cbc::RecordEditing editing(*rig.t.store);
        editing.caseRecordClicked();
        QCOMPARE(rig.items().rowCount(), 2);
        editing.deleteResultSet();

        const cbc::ReportData data = rig.collect();
        QVERIFY(data.resultItems.isEmpty());
        QCOMPARE(data.caseRecord.value(u"name"_s).toString(), u"白血明"_s);
        QVERIFY(!rig.items().isOpen());
    }

    // Right after 新建病历 the lists still show the results of the case record selected before; they are
    // not printed under the new patient's name.
    void resultsOfAnotherCaseRecordAreLeftOut()
    {
        Rig rig;
        QSqlQuery q = cbc::execSql(rig.t.store->database(), u"INSERT INTO shuju (hao) VALUES ('1') RETURNING id"_s);
        q.next();
        const QString setId = q.value(0).toString();
        q.finish();
        cbc::execSql(rig.t.store->database(), u"UPDATE bl_suju SET hao = :id"_s, {{u":id"_s, setId}});
        cbc::RecordEditing editing(*rig.t.store);
        editing.caseRecordClicked();
        QCOMPARE(rig.collect().resultItems.size(), 2);

        editing.newCaseRecord(QDate::currentDate());
        QCOMPARE(rig.items().rowCount(), 2); // still listed
        const cbc::ReportData data = rig.collect();
        QCOMPARE(data.caseRecord.value(u"no"_s).toString(), u"2"_s);
        QVERIFY(data.resultItems.isEmpty());
        QVERIFY(data.pictures.isEmpty());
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

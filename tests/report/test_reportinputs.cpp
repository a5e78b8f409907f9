#include "common/error.h"
#include "records/recordediting.h"
#include "app/reportinputs.h"
#include "tempstore.h"

#include <QImage>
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
        cbc::ReportData collect()
        {
            return cbc::collectReportData(*t.store, folder);
        }
    };

private slots:
    void theDatasetsAsTheyStand()
    {
        Rig rig;
        rig.items().setStatement(u"select * from bl_suju where hao=:hao"_s);
        rig.items().setParameter(u"hao"_s, u"7"_s);
        rig.items().open();
        const cbc::ReportData data = rig.collect();
        QCOMPARE(data.caseRecord.value(u"name"_s).toString(), u"白血明"_s);
        QCOMPARE(data.settings.value(u"reportname"_s).toString(), u"血常规检验报告单"_s);
        QCOMPARE(data.resultItems.size(), 2);
        QCOMPARE(data.resultItems.at(1).value(u"jiegou"_s).toString(), u"4.6"_s);
        QCOMPARE(data.pictures.value(u"p2"_s).size(), QSize(432, 300));
        QCOMPARE(data.reportDate, QDate::currentDate());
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
};

QTEST_MAIN(TestReportInputs)
#include "test_reportinputs.moc"

/*
 * Drives cbcdesk's trend verb and the report verb on a folder holding two result sets under one
 * 病历号, B778899. The constructor builds the earlier set by adding a case record, giving it that
 * blh, attaching a result set, and then backdating it and setting its HGB to 160. trend() runs the
 * verb on the folder. printed() first overwrites the folder's report template, then renders a PDF
 * and reads it with pdftotext in layout mode. The template helpers derive a variant from the
 * built-in report.xml by plain text replacement.
 */
#include "caserecords.h"
#include "records/deltalimits.h"
#include "reportfolder.h"
#include "signedin.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

// cbcdesk trend, and the previous result on a report whose template asks for it.
class TestTrendVerb : public QObject
{
    Q_OBJECT

    // The fixture's result set (measured 2026-12-01 10:30:15) under the folder's case record, and an
    // earlier one under a second record of the same 病历号 with HGB at 160.
    struct Folder : ReportFolder
    {
        Folder()
        {
            storeResultSet();
            cbc::DataStore store(spec());
            const QSqlDatabase db = store.database();
            const QString earlier = caserecords::add(db, u"白血明"_s, QDate(2026, 11, 28));
            cbc::execSql(db, u"UPDATE x SET blh = 'B778899' WHERE no = :n"_s, {{u":n"_s, earlier.toLongLong()}});
            const QString set = caserecords::addResultSet(db, earlier, u"0007"_s);
            cbc::execSql(db, u"UPDATE shuju SET riqi = '2026-11-28 08:15:00' WHERE id = :i"_s, {{u":i"_s, set.toLongLong()}});
            // Here the set id is bound as text to hao, whereas the earlier updates bind numbers.
            cbc::execSql(db, u"UPDATE bl_suju SET jiegou = '160' WHERE hao = :h AND name = 'HGB'"_s, {{u":h"_s, set}});
        }

        Run trend(const QStringList &arguments) const
        {
            return cbcdesk(QStringList{u"trend"_s, u"--data-dir"_s, dir.path()} + arguments);
        }

        QString printed(const QString &templateText) const
        {
            QFile layout(folder.reportTemplate());
            // Truncate ensures that a shorter template leaves no tail of the one written before.
            layout.open(QIODevice::WriteOnly | QIODevice::Truncate);
            layout.write(templateText.toUtf8());
            layout.close();
            const QString pdf = path(u"report.pdf"_s);
            const Run run = report({u"--record"_s, recordNo, u"--pdf"_s, pdf});
            if (run.status != 0)
                qWarning() << run.out << run.err;
            QProcess process;
            // The -layout option keeps each table row on one line, so the tests can pick a
            // parameter's line by filtering for its code.
            process.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
            process.waitForFinished(60000);
            return QString::fromUtf8(process.readAllStandardOutput());
        }
    };

    static QString builtInTemplate()
    {
        QFile file(QStringLiteral(CBCDESK_RESOURCES "/report.xml"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    // The built-in layout with its range column given over to the previous result and its mark.
    static QString templateWithPreviousResults()
    {
        QString text = builtInTemplate();
        text.replace(u">正常值参考范围<"_s, u">上次结果<"_s);
        // Both patterns include the angle brackets, so only element text that matches exactly is
        // changed. The range column becomes the previous result followed by its delta mark.
        text.replace(u">[shuju.\"fanwei\"]<"_s, u">[shuju.\"previous\"] [shuju.\"delta\"]<"_s);
        return text;
    }

private slots:
    void printsTheValuesInTimeOrder()
    {
        Folder f;
        // The code is given in lowercase, yet the header prints HGB. Expected output is a header
        // line plus one tab-separated line per set, oldest first: 11-28 with 160, then the
        // fixture's 12-01.
        const Folder::Run run = f.trend({u"--blh"_s, u"B778899"_s, u"--code"_s, u"hgb"_s});
        QCOMPARE(run.status, 0);
        const QStringList lines = run.out.trimmed().split(u'\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith(u"时间\tHGB\t"_s), qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(u"2026-11-28 08:15:00\t160\t"_s), qPrintable(lines[1]));
        QVERIFY2(lines[2].startsWith(u"2026-12-01 10:30:15\t"_s), qPrintable(lines[2]));
    }

    void refusesWhatNamesNoPatientOrParameter_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown 病历号") << QStringList{u"--blh"_s, u"B1"_s, u"--code"_s, u"HGB"_s} << u"没有病历号为 B1 的病历"_s;
        QTest::newRow("no 病历号") << QStringList{u"--code"_s, u"HGB"_s} << u"--blh"_s;
        // A misspelt code such as HB is refused, and the message names the --code option.
        QTest::newRow("unknown code") << QStringList{u"--blh"_s, u"B778899"_s, u"--code"_s, u"HB"_s} << u"--code"_s;
    }

    void refusesWhatNamesNoPatientOrParameter()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        Folder f;
        const Folder::Run run = f.trend(arguments);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }

    // A template that asks for the previous result prints it, with "Δ" where the change is beyond the
    // delta table; the built-in template keeps its columns.
    void theReportPrintsThePreviousResultWhenAsked()
    {
        Folder f;
        {
            cbc::DataStore store(f.spec());
            // replaceAll takes the session and the history, so an administrator must be signed in
            // first.
            signInAs(store, u"管理"_s);
            cbc::DeltaLimitRepository(store.db()).replaceAll({{u"HGB"_s, u"20"_s, u"7"_s}}, store.session(), store.history());
        }
        const QString withPrevious = f.printed(templateWithPreviousResults());
        QVERIFY2(withPrevious.contains(u"上次结果"_s), qPrintable(withPrevious));
        const QString hgbLine = withPrevious.split(u'\n').filter(u"HGB"_s).value(0);
        // HGB has a delta limit, so its previous value 160 is followed by Δ. WBC has no limit, so
        // its line must show 12.5 and no mark.
        QVERIFY2(hgbLine.contains(u"160 Δ"_s), qPrintable(hgbLine));
        const QString wbcLine = withPrevious.split(u'\n').filter(u"WBC"_s).value(0);
        QVERIFY2(wbcLine.contains(u"12.5"_s) && !wbcLine.contains(u"Δ"_s), qPrintable(wbcLine));

        // printed() rewrites the template on every call, so this call puts back the built-in
        // layout with its reference range column.
        const QString builtIn = f.printed(builtInTemplate());
        QVERIFY(!builtIn.contains(u"上次结果"_s));
        QVERIFY(builtIn.contains(u"正常值参考范围"_s));
    }
};

QTEST_GUILESS_MAIN(TestTrendVerb)
#include "test_trendverb.moc"

/*
 * Runs the report command end to end against a ReportFolder fixture and checks the written files
 * with the readers a user would open them with: pdftotext, pdfinfo, pdffonts and pdfimages for
 * PDF, unrtf for RTF, and QImageReader for JPEG. Each test stores a result set through the
 * fixture, runs report with --record and one output option, and then looks at the exit status, the
 * error text and whether a file was left. storedRows reads the result rows back from the database
 * so that what was printed is compared with what was stored, and verifyRows checks each row's
 * column order on a laid-out text dump. Refused runs must end with status 1 and write no output
 * file.
 */
#include "badtemplates.h"
#include "caserecords.h"
#include "reportfolder.h"

#include <QDir>
#include <QImageReader>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;

// The report of a stored result set printed with `xml` as the data folder's template, into out/r.pdf
// of an empty folder out/.
static ReportFolder::Run reportWithTemplate(ReportFolder &f, const QByteArray &xml)
{
    f.storeResultSet();
    QFile file(f.folder.reportTemplate());
    // A short write counts as a failure too; qFatal stops the run, since every later check would
    // otherwise read the wrong template.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(xml) != xml.size())
        qFatal("cannot write the template");
    file.close();
    // The output goes into a folder of its own so callers can check afterwards that it is empty,
    // showing a refused run left no partial file.
    if (!QDir().mkpath(f.path(u"out"_s)))
        qFatal("cannot make the output folder");
    return f.report({u"--record"_s, f.recordNo, u"--pdf"_s, f.path(u"out/r.pdf"_s)});
}

// cbcdesk report: the report of a case record written to PDF, RTF or JPEG without a window, read back
// with the tools a user would open it with.
class TestReportVerb : public QObject
{
    Q_OBJECT

    struct ResultRow
    {
        QStringList texts; // code, Chinese name, value, flag, unit, range
    };

    // Runs an external reader and waits up to 60 seconds. A timeout or nonzero exit only logs the
    // command and its error output, and whatever standard output there was is still returned, so
    // the caller's text checks then fail with that content shown.
    static QString tool(const QString &program, const QStringList &arguments, const QString &workingDir = {})
    {
        QProcess process;
        // unrtf is given a temporary folder here because it writes each picture it finds into its
        // working directory.
        process.setWorkingDirectory(workingDir);
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            qWarning() << program << arguments << process.readAllStandardError();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // Extractors break lines and space words differently for each format, so every comparison is
    // made with all whitespace runs removed; for example '12 床' and '12床' compare equal.
    static QString withoutBlanks(QString text) { return text.remove(QRegularExpression(u"\\s+"_s)); }

    static QList<ResultRow> storedRows(const ReportFolder &f)
    {
        // Opens its own DataStore on the fixture's spec and reads the six printed columns in ID
        // order. Each value is taken as text, so a NULL flag becomes an empty string, which
        // verifyRows then skips.
        cbc::DataStore store(f.spec());
        QSqlQuery q = cbc::execSql(store.database(),
                                   u"SELECT name, name1, jiegou, fx, danwei, fanwei FROM bl_suju ORDER BY \"ID\""_s);
        QList<ResultRow> rows;
        while (q.next()) {
            ResultRow row;
            for (int n = 0; n < 6; ++n)
                row.texts << q.value(n).toString();
            rows << row;
        }
        return rows;
    }

    // Every fixed text and every printed field of the report, as the acceptance list names them.
    static QStringList expectedTexts()
    {
        // Each entry is compared with blanks removed, which is why the measurement time is written
        // without its space; the report date is today's date in the default locale's short format,
        // with its blanks removed the same way.
        return {u"测试人民医院"_s, u"血常规检验报告单"_s, u"姓名:"_s, u"白血明"_s, u"性别:"_s, u"男"_s, u"年龄:"_s,
                u"45岁"_s, u"科室:"_s, u"内科"_s, u"医生:"_s, u"李民"_s, u"床号:"_s, u"12床"_s, u"检验号:"_s,
                u"J2026001"_s, u"病历号:"_s, u"B778899"_s, u"样本类型:"_s, u"静脉血"_s, u"分类图"_s, u"项目名"_s,
                u"结果"_s, u"单位"_s, u"正常值参考范围"_s, u"报告医师(签字):"_s, u"样本号:"_s, u"0012345"_s,
                u"测定时间:"_s, u"2026-12-0110:30:15"_s,
                u"报告日期:"_s + withoutBlanks(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)),
                u"本报告只做临床参考，不做医学证明"_s};
    }

    // Each result row stands on one line of the page, its texts in the order of the columns.
    static void verifyRows(const QString &layoutText, const QList<ResultRow> &rows)
    {
        const QStringList lines = layoutText.split(u'\n');
        for (const ResultRow &row : rows) {
            // A line matches when the row's nonempty texts occur in it from left to right, each
            // searched from where the previous one ended. For cells 'WBC', '', '7.5' the empty
            // flag is skipped and '7.5' must follow 'WBC' on the same line. This needs the -layout
            // dump, which keeps a table row on one line.
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString &l) {
                qsizetype at = 0;
                for (const QString &text : row.texts) {
                    if (text.isEmpty())
                        continue;
                    at = l.indexOf(text, at);
                    if (at < 0)
                        return false;
                    at += text.size();
                }
                return true;
            });
            QVERIFY2(line != lines.end(), qPrintable(row.texts.join(u' ') + u" not found in\n"_s + layoutText));
        }
    }

private slots:
    void pdfHoldsTheWholeReport_data()
    {
        QTest::addColumn<bool>("withLogo");
        QTest::newRow("no logo") << false;
        QTest::newRow("logo") << true;
    }

    void pdfHoldsTheWholeReport()
    {
        QFETCH(bool, withLogo);
        ReportFolder f;
        f.storeResultSet();
        if (withLogo)
            f.setLogo();
        const QString pdf = f.path(u"report.pdf"_s);
        const ReportFolder::Run run = f.report({u"--record"_s, f.recordNo, u"--pdf"_s, pdf});
        // The run's output and error text go into the failure message, so a failed command shows
        // its own explanation.
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));

        // The plain dump with blanks removed serves the presence checks; the -layout dump below
        // keeps columns on one line for verifyRows.
        const QString text = withoutBlanks(tool(u"pdftotext"_s, {pdf, u"-"_s}));
        for (const QString &expected : expectedTexts())
            QVERIFY2(text.contains(expected), qPrintable(expected + u" not in "_s + text));
        const QList<ResultRow> rows = storedRows(f);
        // The count guards the row check against passing on an empty list.
        QCOMPARE(rows.size(), 20);
        verifyRows(tool(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s}), rows);

        const QString info = tool(u"pdfinfo"_s, {pdf});
        // pdfinfo must report a single page, A4 paper and PDF version 1.6.
        QVERIFY2(info.contains(QRegularExpression(u"Pages:\\s+1\\n"_s)), qPrintable(info));
        QVERIFY2(info.contains(u"(A4)"_s), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(u"PDF version:\\s+1\\.6"_s)), qPrintable(info));

        // mid(2) drops the header line and the rule line of the pdffonts table. Each remaining
        // line must end with 'yes' in the embedded column, followed by the subset and unicode
        // columns and the object numbers, so every font must be embedded.
        const QStringList fonts = tool(u"pdffonts"_s, {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
        QVERIFY(!fonts.isEmpty());
        for (const QString &font : fonts)
            QVERIFY2(font.contains(QRegularExpression(u"\\syes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"_s)), qPrintable(font));

        // Three histograms, 196.54 x 136.27 units each, and the logo when one is set.
        const QStringList images = tool(u"pdfimages"_s, {u"-list"_s, pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
        // pdfimages -list has two header lines as well; after them there is one line per chart
        // picture, plus one more for the logo.
        QCOMPARE(images.size(), withLogo ? 4 : 3);
    }

    void rtfReadsBackWithItsPictures()
    {
        ReportFolder f;
        f.storeResultSet();
        const QString rtf = f.path(u"report.rtf"_s);
        const ReportFolder::Run run = f.report({u"--record"_s, f.recordNo, u"--rtf"_s, rtf});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));

        QTemporaryDir pictures;
        // unrtf writes characters beyond ASCII as HTML entities.
        QTextDocument html;
        // toPlainText on the loaded HTML gives the decoded characters that the expected texts are
        // compared with.
        html.setHtml(tool(u"unrtf"_s, {u"--html"_s, rtf}, pictures.path()));
        const QString text = withoutBlanks(html.toPlainText());
        for (const QString &expected : expectedTexts())
            QVERIFY2(text.contains(expected), qPrintable(expected + u" not in "_s + text));
        // Every stored cell, blanks removed, must appear somewhere in the text; unlike the PDF
        // test, the column order is not checked here.
        for (const ResultRow &row : storedRows(f)) {
            for (const QString &cell : row.texts)
                QVERIFY2(text.contains(withoutBlanks(cell)), qPrintable(cell));
        }
        // unrtf writes out every picture it finds.
        const QStringList written = QDir(pictures.path()).entryList({u"*.png"_s}, QDir::Files);
        // Exactly three pictures must come back, and each must load as an image.
        QCOMPARE(written.size(), 3);
        for (const QString &name : written)
            QVERIFY(!QImage(pictures.filePath(name)).isNull());
    }

    void jpegIsOneA4Page()
    {
        ReportFolder f;
        f.storeResultSet();
        const QString jpeg = f.path(u"report.jpg"_s);
        const ReportFolder::Run run = f.report({u"--record"_s, f.recordNo, u"--jpeg"_s, jpeg});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        QImageReader reader(jpeg);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage page = reader.read();
        // A4 at 150 dots per inch: 1240 x 1754.
        QCOMPARE(page.size(), QSize(1240, 1754));
        // Dots per meter times 0.0254 gives dots per inch; at 150 an A4 width of 8.27 inches gives
        // the 1240 checked above.
        QCOMPARE(qRound(page.dotsPerMeterX() * 0.0254), 150);
        // A single file matching the pattern shows the one-page report became one image and no
        // sibling files.
        QCOMPARE(QDir(f.dir.path()).entryList({u"report*.jpg"_s}).size(), 1);
    }

    // A record without a result set gets no official-looking empty report.
    void aCaseRecordWithoutResultSets()
    {
        ReportFolder f;
        const QString pdf = f.path(u"empty.pdf"_s);
        // Without storeResultSet the fixture's record has no result set, so the run must fail with
        // that message and create no PDF.
        const ReportFolder::Run run = f.report({u"--record"_s, f.recordNo, u"--pdf"_s, pdf});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"该病历没有检验结果"_s), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(pdf));
    }

    // A bound changed in 设置 judges the item and is the range stored and printed beside it; a
    // correction is flagged again by that range, printed marked and explained.
    void rangeAndCorrectionAgreeWithTheFlag()
    {
        ReportFolder f;
        {
            cbc::DataStore store(f.spec());
            // The WBC upper bound is lowered before the result set is stored, so the range stored
            // for the item must carry the new bound, as the query below checks.
            cbc::execSql(store.database(), u"UPDATE mb SET \"max\" = '7.0' WHERE TRIM(bioati) = 'WBC'"_s);
        }
        f.storeResultSet();
        {
            cbc::DataStore store(f.spec());
            QSqlQuery wbc = cbc::execSql(store.database(), u"SELECT fanwei FROM bl_suju WHERE name = 'WBC'"_s);
            QVERIFY(wbc.next());
            QCOMPARE(wbc.value(0).toString(), u"4.0-7.0"_s);
            // finish() releases the read query before the dataset writes to the same table.
            wbc.finish();
            cbc::Dataset &items = store.resultItems();
            items.setStatement(u"select * from bl_suju where name = 'WBC'"_s);
            items.open();
            items.setValue(u"jiegou"_s, u"12.5"_s);
            items.post();
            // 12.5 lies above the 7.0 bound, so posting it sets the up flag; posting 5.0
            // afterwards clears the flag, leaving fx NULL on the single WBC row.
            QCOMPARE(items.text(u"fx"_s), u"↑"_s);
            items.setValue(u"jiegou"_s, u"5.0"_s);
            items.post();
            QCOMPARE(caserecords::count(store.database(), u"bl_suju"_s, u"name = 'WBC' AND fx IS NULL"_s), 1);
        }
        const QString pdf = f.path(u"corrected.pdf"_s);
        const ReportFolder::Run run = f.report({u"--record"_s, f.recordNo, u"--pdf"_s, pdf});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        const QString text = withoutBlanks(tool(u"pdftotext"_s, {pdf, u"-"_s}));
        // The corrected value must be printed with its mark, the range with the new bound, and the
        // note that explains the mark.
        for (const QString &expected : {u"5.0*"_s, u"4.0-7.0"_s, u"*已修改"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u" not in "_s + text));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // Record 999 does not exist, so the command refuses it with the same message the window
        // gives when no case record is current.
        QTest::newRow("unknown record") << QStringList{u"--record"_s, u"999"_s, u"--pdf"_s, u"OUT"_s} << u"请选择病历"_s;
        QTest::newRow("unknown result set") << QStringList{u"--record"_s, u"NO"_s, u"--set"_s, u"4711"_s, u"--pdf"_s, u"OUT"_s}
                                            << u"没有编号为 4711 的结果"_s;
        // A missing output option and two output options both get a message naming --pdf.
        QTest::newRow("no output") << QStringList{u"--record"_s, u"NO"_s} << u"--pdf"_s;
        QTest::newRow("two outputs") << QStringList{u"--record"_s, u"NO"_s, u"--pdf"_s, u"OUT"_s, u"--rtf"_s, u"OUT"_s}
                                     << u"--pdf"_s;
        QTest::newRow("output not writable")
            << QStringList{u"--record"_s, u"NO"_s, u"--pdf"_s, u"/nonexistent/folder/report.pdf"_s} << u"无法写入"_s;
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        ReportFolder f;
        f.storeResultSet();
        // Each OUT becomes a file inside the fixture and each NO the stored record's number;
        // replaceInStrings works on substrings, so no other argument may contain these upper-case
        // letters.
        arguments.replaceInStrings(u"OUT"_s, f.path(u"out.file"_s));
        arguments.replaceInStrings(u"NO"_s, f.recordNo);
        const ReportFolder::Run run = f.report(arguments);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // The file named by OUT must not exist afterwards, so no refused run leaves output behind.
        QVERIFY(!QFileInfo::exists(f.path(u"out.file"_s)));
    }

    void aChosenResultSet()
    {
        ReportFolder f;
        f.storeResultSet();
        f.storeResultSet();
        cbc::DataStore store(f.spec());
        QSqlQuery q = cbc::execSql(store.database(), u"SELECT max(id) FROM shuju"_s);
        q.next();
        // The larger id is the result set stored last; its WBC value is changed so the printout
        // shows which set was used.
        const QString second = q.value(0).toString();
        cbc::execSql(store.database(), u"UPDATE bl_suju SET jiegou = '99.9' WHERE hao = :id AND name = 'WBC'"_s,
                     {{u":id"_s, second}});
        const QString pdf = f.path(u"second.pdf"_s);
        QCOMPARE(f.report({u"--record"_s, f.recordNo, u"--pdf"_s, pdf}).status, 0);
        QVERIFY(tool(u"pdftotext"_s, {pdf, u"-"_s}).contains(u"99.9"_s)); // the newest result set by default
        QSqlQuery oldest = cbc::execSql(store.database(), u"SELECT min(id) FROM shuju"_s);
        oldest.next();
        const QString first = oldest.value(0).toString();
        // With --set naming the smaller id, the earlier set is printed, without the changed value.
        QCOMPARE(f.report({u"--record"_s, f.recordNo, u"--set"_s, first, u"--pdf"_s, pdf}).status, 0);
        QVERIFY(!tool(u"pdftotext"_s, {pdf, u"-"_s}).contains(u"99.9"_s));
    }

    // The template: read anew each time; the built-in layout, with a notice, when the file is missing;
    // a template that does not parse names its file, line and column.
    void theTemplateFile()
    {
        ReportFolder f;
        f.storeResultSet();
        QVERIFY(QFileInfo::exists(f.folder.reportTemplate())); // installed at first start
        const QString pdf = f.path(u"r.pdf"_s);

        QFile::remove(f.folder.reportTemplate());
        // With the template removed, the run still succeeds using the built-in layout, and the
        // notice goes to standard output, not to the error stream.
        ReportFolder::Run run = f.report({u"--record"_s, f.recordNo, u"--pdf"_s, pdf});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains(u"报表模板 %1 不存在"_s.arg(QDir::toNativeSeparators(f.folder.reportTemplate()))),
                 qPrintable(run.out));
        QVERIFY(withoutBlanks(tool(u"pdftotext"_s, {pdf, u"-"_s})).contains(u"测试人民医院"_s));

        QFile broken(f.folder.reportTemplate());
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("<report>\n  <band kind=\"title\" height=\"x\"/>\n</report>\n");
        broken.close();
        run = f.report({u"--record"_s, f.recordNo, u"--pdf"_s, f.path(u"broken.pdf"_s)});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QDir::toNativeSeparators(f.folder.reportTemplate()) + u" 第 2 行第"_s), qPrintable(run.err));
    }

    // A template number that cannot lay out a page is refused naming the object, and no file is left.
    void templateNumbersThatCannotLayOutAPage_data() { badtemplates::addRows(); }
    void templateNumbersThatCannotLayOutAPage()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, object);
        ReportFolder f;
        const ReportFolder::Run run = reportWithTemplate(f, xml);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(object), qPrintable(run.err));
        // The message must be one of the two range refusals, besides naming the object.
        QVERIFY2(run.err.contains(u"超出范围"_s) || run.err.contains(u"不是非负数"_s), qPrintable(run.err));
        // The folder that reportWithTemplate made empty must still hold no file, hidden ones
        // included, so a refused run leaves no partial output.
        QCOMPARE(QDir(f.path(u"out"_s)).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A template that cannot print one honest page of the record is refused naming what is wrong,
    // with exit status 1, and no file is left.
    void templatesThatCannotPrintARecord_data() { badtemplates::addRefusalRows(); }
    void templatesThatCannotPrintARecord()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, named);
        ReportFolder f;
        const ReportFolder::Run run = reportWithTemplate(f, xml);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(named), qPrintable(run.err));
        // The same check on the out folder as above: a refused template leaves no file there.
        QCOMPARE(QDir(f.path(u"out"_s)).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Long texts are printed whole, shrunk into their room, also beside the logo.
    void longTextsPrintWhole()
    {
        ReportFolder f;
        f.storeResultSet();
        f.setLogo();
        const QString longName = u"欧阳长长长长长长长长长长长长长长长名字"_s;
        const QString longHospital = u"某某省某某市第一人民医院附属某某区中心医院检验科"_s;
        const QString longSample = u"静脉血抗凝全血样本EDTA-K2"_s;
        {
            cbc::DataStore store(f.spec());
            // The name and the sample type, stored in yongyao, are made longer than their fields'
            // room, and the hospital name longer than the title's room beside the logo; each must
            // still come out whole, with its label.
            cbc::execSql(store.database(), u"UPDATE x SET name = :name, yongyao = :sample"_s,
                         {{u":name"_s, longName}, {u":sample"_s, longSample}});
            cbc::execSql(store.database(), u"UPDATE reportname SET hospital = :hospital"_s, {{u":hospital"_s, longHospital}});
        }
        const QString pdf = f.path(u"long.pdf"_s);
        const ReportFolder::Run run = f.report({u"--record"_s, f.recordNo, u"--pdf"_s, pdf});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        const QString text = withoutBlanks(tool(u"pdftotext"_s, {pdf, u"-"_s}));
        for (const QString &expected : {longName, longHospital, longSample, u"科室:"_s, u"样本类型:"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u" not in "_s + text));
    }

    // A missing chart folder is created; a chart picture that cannot be written is an error naming it,
    // and no report is written.
    void theChartPictures()
    {
        ReportFolder f;
        f.storeResultSet();
        const QString dataDir = QFileInfo(f.folder.chartPicture(1)).absolutePath();
        // The folder holding the chart pictures is deleted; the run must recreate it and write all
        // three pictures, each of them readable.
        QVERIFY(QDir(dataDir).removeRecursively());
        const QString pdf = f.path(u"r.pdf"_s);
        QCOMPARE(f.report({u"--record"_s, f.recordNo, u"--pdf"_s, pdf}).status, 0);
        for (int n = 1; n <= 3; ++n)
            QVERIFY(!QImage(f.folder.chartPicture(n)).isNull());

        QVERIFY(QFile::remove(f.folder.chartPicture(2)));
        // A directory at the second picture's path makes writing that picture fail; the run must
        // end with status 1, name that path, and write no PDF.
        QVERIFY(QDir().mkpath(f.folder.chartPicture(2))); // a folder where the picture should go
        const QString refused = f.path(u"refused.pdf"_s);
        const ReportFolder::Run run = f.report({u"--record"_s, f.recordNo, u"--pdf"_s, refused});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QDir::toNativeSeparators(f.folder.chartPicture(2))), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(refused));
    }
};

QTEST_GUILESS_MAIN(TestReportVerb)
#include "test_reportverb.moc"

// cbcdesk qc-lot and a control sample replayed from the command line.
#include "commandrun.h"
#include "common/datafolder.h"
#include "records/controlruns.h"
#include "records/useraccounts.h"
#include "signedin.h"
#include "caserecords.h"
#include "tempstore.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Fed on standard input to the verbs run with --user; the trailing newline ends the typed line.
const QByteArray kPassword = "Password-1\n";

// A data folder with its database, a 管理员 and a 检验 user, and one case record.
struct Folder
{
    // Members are built in declaration order, and folder is built from dir.path(), so dir must
    // stay declared before folder.
    QTemporaryDir dir;
    cbc::DataFolder folder{dir.path()};
    QString recordNo;

    // Sets up a fresh database in this folder's own temporary directory, emptying the test
    // database first. 小王 is added only after signing in as 管理, so that second addUser runs under
    // the 管理员 session. recordNo is the case record the replay and report verbs are pointed at with
    // --record.
    Folder()
    {
        folder.createFolders();
        TestDatabase::empty();
        cbc::DataStore::createDatabase(TestDatabase::spec(folder), cbc::catalogueRanges());
        cbc::DataStore store(TestDatabase::spec(folder));
        cbc::UserAccounts users(store);
        users.addUser(u"管理"_s, u"Password-1"_s, u"管理员"_s);
        signInAs(store, u"管理"_s);
        users.addUser(u"小王"_s, u"Password-1"_s, u"检验"_s);
        recordNo = caserecords::post(store);
    }
    // Returns the full path of the written file, so it can be passed straight on as a command-line
    // argument.
    QString write(const QString &name, const QByteArray &bytes) const
    {
        QFile out(dir.filePath(name));
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return out.fileName();
    }
    // The caller's arguments come first, then --data-dir and the test database's arguments, so
    // every verb works on this folder's database; input is what the process reads on standard
    // input.
    CommandRun run(const QStringList &arguments, const QByteArray &input = {}) const
    {
        return runCbcdesk(arguments + QStringList{u"--data-dir"_s, dir.path()} + TestDatabase::arguments(), input);
    }
};

// Three rows: two for level 中 share sampleNo (WBC and HGB targets), and one for level 高 at QC-H.
// That is two lot/level pairs, which the import below reports as 2 imported.
QByteArray sheet(const QString &sampleNo)
{
    return u"lot,level,sample_no,expiry,code,mean,sd\n"
           "L1,中,%1,2099-12-31,WBC,11,0.5\n"
           "L1,中,%1,2099-12-31,HGB,135,3\n"
           "L1,高,QC-H,2099-12-31,WBC,18,1\n"_s.arg(sampleNo)
        .toUtf8();
}

} // namespace

class TestQcVerbs : public QObject
{
    Q_OBJECT

private slots:
    // Imports the sheet, lists it, replays the fixture transmission as a control sample of L1,
    // then renders the month's report and reads it back.
    void importsListsAndReceivesAControlSample()
    {
        Folder f;
        const CommandRun imported = f.run({u"qc-lot"_s, u"import"_s, f.write(u"lots.csv"_s, sheet(u"0012345"_s)),
                                           u"--user"_s, u"管理"_s},
                                          kPassword);
        // On failure, both output streams are printed so the refusal's reason shows.
        QVERIFY2(imported.status == 0, qPrintable(imported.out + imported.err));
        QVERIFY2(imported.out.contains(u"已导入质控品 2 个（新增 2 个"_s), qPrintable(imported.out));

        const CommandRun listed = f.run({u"qc-lot"_s, u"list"_s});
        QCOMPARE(listed.status, 0);
        // The two 中 rows are listed as one line, tab-separated, with their targets joined as "WBC
        // 11±0.5，HGB 135±3".
        QVERIFY2(listed.out.contains(u"L1\t中\t0012345\t2099-12-31\t在用\tWBC 11±0.5，HGB 135±3"_s), qPrintable(listed.out));
        QVERIFY(listed.out.contains(u"L1\t高\tQC-H"_s));

        // The fixture's sample number is 0012345, the one given to level 中 above, so the replay is
        // taken as that control sample.
        QFile transmission(QStringLiteral(CBCDESK_IMPORT_FIXTURES "/transmission.bin"));
        QVERIFY(transmission.open(QIODevice::ReadOnly));
        const CommandRun replayed = f.run({u"replay"_s, u"--record"_s, f.recordNo, f.write(u"t.bin"_s, transmission.readAll())});
        QVERIFY2(replayed.status == 0, qPrintable(replayed.out + replayed.err));
        QVERIFY2(replayed.out.contains(u"质控 L1 已接收"_s), qPrintable(replayed.out));
        cbc::DataStore store(TestDatabase::spec(f.folder));
        // A received control sample adds no shuju row to the case record; it is stored only as a
        // control run.
        QCOMPARE(caserecords::count(store.database(), u"shuju"_s, u"hao = '%1'"_s.arg(f.recordNo)), 0);
        // Exactly one run of L1 was stored today.
        QCOMPARE(cbc::ControlRunRepository(store.db()).runsOf(u"L1"_s, QDate::currentDate(), QDate::currentDate()).size(), 1);

        // The month's report: a page for each parameter with a target, read back from the PDF.
        const QString month = QDate::currentDate().toString(u"yyyy-MM"_s);
        const QString pdf = f.dir.filePath(u"qc.pdf"_s);
        // The month is the current one, since the replay above stored its run today.
        const CommandRun reported = f.run({u"qc-report"_s, u"--lot"_s, u"L1"_s, u"--month"_s, month, u"--pdf"_s, pdf});
        QVERIFY2(reported.status == 0, qPrintable(reported.out + reported.err));
        // "2 页": WBC and HGB are the parameters of L1 with a target (中 has both, 高 only WBC), one
        // page each.
        QVERIFY(reported.out.contains(u"2 页"_s));
        QProcess text;
        // Needs pdftotext on the machine; "-layout" keeps the page layout and "-" sends the text
        // to standard output.
        text.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
        QVERIFY(text.waitForFinished(60000));
        const QString read = QString::fromUtf8(text.readAllStandardOutput());
        // The title is printed once per page, so two pages give two.
        QCOMPARE(read.count(u"室内质控报告"_s), 2);
        QVERIFY2(read.contains(u"批号 L1"_s), qPrintable(read));
        QVERIFY(read.contains(u"WBC 白细胞"_s));
        QVERIFY(read.contains(u"HGB"_s));
        QVERIFY(read.contains(u"期间 %1"_s.arg(month)));
    }

    // A patient sample measured while a control rejection stands prints marked, until a corrective action.
    void aPatientReportWhileARejectionStandsIsMarked()
    {
        Folder f;
        // The same transmission against a WBC target of 8 ± 1 is expected to break the 1-3s rule.
        const QByteArray outOfControl = "lot,level,sample_no,expiry,code,mean,sd\nL1,中,0012345,2099-12-31,WBC,8,1\n";
        QCOMPARE(f.run({u"qc-lot"_s, u"import"_s, f.write(u"lots.csv"_s, outOfControl), u"--user"_s, u"管理"_s}, kPassword).status, 0);
        QFile transmission(QStringLiteral(CBCDESK_IMPORT_FIXTURES "/transmission.bin"));
        QVERIFY(transmission.open(QIODevice::ReadOnly));
        QByteArray control = transmission.readAll();
        const CommandRun controlRun = f.run({u"replay"_s, u"--record"_s, f.recordNo, f.write(u"c.bin"_s, control)});
        QVERIFY2(controlRun.out.contains(u"失控：WBC 1-3s"_s), qPrintable(controlRun.out));
        // Changing the sample number makes the copy match no control sample, so it is taken as a
        // patient sample of the case record while the rejection stands.
        QByteArray patient = control;
        patient.replace("0012345", "0012346");
        QCOMPARE(f.run({u"replay"_s, u"--record"_s, f.recordNo, f.write(u"p.bin"_s, patient)}).status, 0);

        const QString pdf = f.dir.filePath(u"report.pdf"_s);
        const CommandRun reported = f.run({u"report"_s, u"--record"_s, f.recordNo, u"--pdf"_s, pdf});
        QVERIFY2(reported.status == 0, qPrintable(reported.out + reported.err));
        QProcess text;
        text.start(u"pdftotext"_s, {pdf, u"-"_s});
        QVERIFY(text.waitForFinished(60000));
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains(u"质控失控期间检测"_s));
    }

    // Every row names the unknown lot L9, so the rows differ only in which fault the expected
    // message names.
    void refusesAReportOfAnUnknownLotOrMonth_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such lot") << QStringList{u"--lot"_s, u"L9"_s, u"--month"_s, u"2026-12"_s} << u"没有批号为 L9 的质控品"_s;
        QTest::newRow("month not a month") << QStringList{u"--lot"_s, u"L9"_s, u"--month"_s, u"2026-13"_s} << u"YYYY-MM"_s;
        // Without --month, the usage text is expected.
        QTest::newRow("no month") << QStringList{u"--lot"_s, u"L9"_s} << u"用法"_s;
    }

    void refusesAReportOfAnUnknownLotOrMonth()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        Folder f;
        const QString pdf = f.dir.filePath(u"qc.pdf"_s);
        const CommandRun run = f.run(QStringList{u"qc-report"_s, u"--pdf"_s, pdf} + arguments);
        // Each refusal exits with status 1 and writes no PDF.
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(!QFile::exists(pdf));
    }

    // Three refusals of an import: a 检验 user, a wrong password, and no --user at all, where the
    // message mentions --user.
    void refusesAndStoresNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("a technician") << QStringList{u"--user"_s, u"小王"_s} << kPassword << u"权限不足"_s;
        QTest::newRow("a wrong password") << QStringList{u"--user"_s, u"管理"_s} << QByteArray("Wrong-pass\n") << u"密码错误"_s;
        QTest::newRow("nobody named") << QStringList{} << kPassword << u"--user"_s;
    }

    void refusesAndStoresNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, password);
        QFETCH(QString, message);
        Folder f;
        const CommandRun run = f.run(QStringList{u"qc-lot"_s, u"import"_s, f.write(u"lots.csv"_s, sheet(u"QC-M"_s))} + arguments, password);
        QCOMPARE(run.status, 1);
        // The message may come on either stream, so both are searched.
        QVERIFY2((run.out + run.err).contains(message), qPrintable(run.out + run.err));
        // The list reports 没有质控品, so nothing of the refused sheet was stored.
        QVERIFY(f.run({u"qc-lot"_s, u"list"_s}).out.contains(u"没有质控品"_s));
    }

    void refusesABadSheetWithItsLine()
    {
        Folder f;
        const QString file = f.write(u"lots.csv"_s, sheet(u"QC-M"_s) + "L1,低,QC-L,2099-13-01,WBC,5,0.5\n");
        const CommandRun run = f.run({u"qc-lot"_s, u"import"_s, file, u"--user"_s, u"管理"_s}, kPassword);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"第 5 行：有效期"_s), qPrintable(run.err));
    }
};

QTEST_MAIN(TestQcVerbs)
#include "test_qcverbs.moc"

/*
 * Runs the built cbcdesk program as a child process through runCbcdesk and checks its exit status,
 * standard output and error text. The slots cover init creating a data folder and database once
 * and refusing bad input. They also cover history listing a deleted case record's changes, help
 * and version output, the missing-display message, and the data folder taken from the user
 * configuration. The assertions expect exit status 0 for success, 1 for a refused operation and 2
 * for a usage error. Help checks take the verbs from the program's own top-level help via
 * listedVerbs, so every verb it lists is covered.
 */
#include "records/changehistory.h"
#include "records/datastore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include "commandrun.h"
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestCommandLine : public QObject
{
    Q_OBJECT

    using Run = CommandRun;

    // The input bytes go to the program's standard input, which is how init receives the password.
    static Run run(const QStringList &arguments, const QByteArray &input = {}) { return runCbcdesk(arguments, input); }

    static Run runWithout(const QStringList &arguments, const QStringList &unset)
    {
        // Starting from the whole current environment means only the removed variables differ.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : unset)
            environment.remove(name);
        return runCbcdesk(arguments, {}, environment);
    }

    // The verbs `cbcdesk --help` lists under 命令：, one a line, name first.
    static QStringList listedVerbs()
    {
        const QStringList lines = run({u"--help"_s}).out.split(u'\n');
        QStringList verbs;
        // If the heading is missing, indexOf gives -1, so i starts at 0 and the i > 0 test yields
        // no verbs. The list ends at the first empty line, and each verb is the first word of its
        // trimmed line.
        for (qsizetype i = lines.indexOf(u"命令："_s) + 1; i > 0 && i < lines.size() && !lines[i].isEmpty(); ++i)
            verbs << lines[i].trimmed().section(u' ', 0, 0);
        return verbs;
    }

    static QByteArray digest(const QString &file)
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        // A SHA-256 of the whole file lets the second init be checked for leaving the database
        // byte for byte unchanged.
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

private slots:
    void initCreatesDataFolderOnceAndRefusesAfter()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + u"/data"_s;
        const Run first = run({u"init"_s, u"--data-dir"_s, root, u"--user"_s, u"admin"_s}, "Secret-1\n");
        QCOMPARE(first.status, 0);
        for (const auto &sub : {u"shuju"_s, u"data"_s, u"temp"_s, u"captures"_s})
            QVERIFY(QFile::exists(root + u'/' + sub));
        const QString file = root + u"/shuju/main.db"_s;
        {
            // The separate named connection leaves the default one alone. The enclosing block
            // destroys this copy before removeDatabase, which expects no copies left in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"check"_s);
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(u"SELECT \"姓名\", \"密码\" FROM mima"_s) && q.next());
            QCOMPARE(q.value(0).toString(), u"admin"_s);
            // The password is stored in argon2id's encoded form, not as typed.
            QVERIFY(q.value(1).toString().startsWith(u"$argon2id$"_s));
            QVERIFY(!q.next());
            QVERIFY(q.exec(u"SELECT count(*) FROM mb"_s) && q.next());
            // init fills mb with 20 rows.
            QCOMPARE(q.value(0).toInt(), 20);
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(u"check"_s);

        const QByteArray before = digest(file);
        // A second init with another user must fail with status 1 and leave the file untouched.
        const Run second = run({u"init"_s, u"--data-dir"_s, root, u"--user"_s, u"other"_s}, "x\n");
        QCOMPARE(second.status, 1);
        QVERIFY(second.err.contains(u"已存在"_s));
        QCOMPARE(digest(file), before);
    }

    void initRefusals_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("no user") << QStringList{} << QByteArray("pw\n");
        QTest::newRow("empty password") << QStringList{u"--user"_s, u"admin"_s} << QByteArray("\n");
        // With no input at all there is no password line to read.
        QTest::newRow("no input") << QStringList{u"--user"_s, u"admin"_s} << QByteArray();
    }
    void initRefusals()
    {
        QFETCH(QStringList, extra);
        QFETCH(QByteArray, input);
        QTemporaryDir dir;
        const QString root = dir.path() + u"/data"_s;
        const Run result = run(QStringList{u"init"_s, u"--data-dir"_s, root} + extra, input);
        QCOMPARE(result.status, 1);
        QVERIFY(!result.err.isEmpty());
        // A refused init leaves no database behind.
        QVERIFY(!QFile::exists(root + u"/shuju/main.db"_s));
    }

    void historyOfACaseRecordOutlivesIt()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + u"/data"_s;
        QCOMPARE(run({u"init"_s, u"--data-dir"_s, root, u"--user"_s, u"admin"_s}, "Secret-1\n").status, 0);
        QString no;
        {
            // The block scope closes the store before the history verb opens the same database
            // from another process.
            cbc::DataStore store(cbc::ConnectionSpec::sqlite(root + u"/shuju/main.db"_s));
            // The verb that created the first user is named by the operating-system account.
            QCOMPARE(store.history().ofRow(u"mima"_s, u"1"_s).first().user, cbc::ChangeHistory::systemAccountUser());
            store.setCurrentUser(u"李医生"_s);
            cbc::Dataset &cases = store.caseRecords();
            cases.open();
            // Inserting and posting creates the record. Setting the age and posting again is a
            // change, and remove deletes it. History must list the age change with an empty old
            // value and the deletion with the name as its old value.
            cases.insert();
            cases.setValue(u"name"_s, u"王小明"_s);
            cases.post();
            no = cases.text(u"no"_s);
            cases.setValue(u"age"_s, u"35"_s);
            cases.post();
            cases.remove();
        }
        const Run history = run({u"history"_s, u"--data-dir"_s, root, u"--record"_s, no});
        QCOMPARE(history.status, 0);
        const QStringList lines = history.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), u"病历 %1 的修改记录（病历已删除）"_s.arg(no));
        QCOMPARE(lines.value(1), u"时间\t用户\t操作\t对象\t字段\t原值\t新值"_s);
        // Fields are tab-separated. The lines are matched by substring because the time in front
        // of each one varies.
        QVERIFY(lines.filter(u"\t李医生\t修改\t病历 %1\t年龄\t\t35"_s.arg(no)).size() == 1);
        QVERIFY(lines.filter(u"\t李医生\t删除\t病历 %1\t姓名\t王小明\t"_s.arg(no)).size() == 1);

        // A record number that never existed is refused with status 1.
        const Run unknown = run({u"history"_s, u"--data-dir"_s, root, u"--record"_s, u"99"_s});
        QCOMPARE(unknown.status, 1);
        QVERIFY(unknown.err.contains(u"没有病历 99"_s));
    }

    void helpVersionAndUnknownVerb()
    {
        const Run help = run({u"--help"_s});
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.contains(u"init"_s));
        const Run version = run({u"--version"_s});
        QCOMPARE(version.status, 0);
        QVERIFY(version.out.startsWith(u"cbcdesk "_s));
        const Run verbHelp = run({u"init"_s, u"--help"_s});
        QCOMPARE(verbHelp.status, 0);
        QVERIFY(verbHelp.out.contains(u"--user"_s));
        // An unknown verb is a usage error, status 2, even after a valid option.
        const Run unknown = run({u"--data-dir"_s, u"/tmp/x"_s, u"frobnicate"_s});
        QCOMPARE(unknown.status, 2);
    }

    void workstationWithoutADisplaySaysSoInChinese()
    {
        QTemporaryDir dir;
        // With these three variables removed, Qt has no display to start on when no verb is given.
        // The program must then say so instead of creating anything.
        const Run result = runWithout({u"--data-dir"_s, dir.path()},
                                      {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s});
        QCOMPARE(result.status, 1);
        QVERIFY2(result.err.contains(u"需要图形显示"_s) && result.err.contains(u"xvfb-run"_s), qPrintable(result.err));
        // The installed program has no source tree to run make in.
        QVERIFY2(!result.err.contains(u"make"_s), qPrintable(result.err));
        QVERIFY(!QFile::exists(dir.path() + u"/shuju"_s)); // nothing was asked or created
    }

    // The data folder of ~/.config/cbcdesk.conf counts when --data-dir is not given, and --data-dir wins.
    void dataFolderFromTheUserConfigurationUnlessGiven()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(u"config"_s)));
        QFile conf(dir.filePath(u"config/cbcdesk.conf"_s));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // encodeName writes the path in the file system's encoding, so the program reads back the
        // same folder.
        conf.write("# the lab's data\ndata-dir = " + QFile::encodeName(dir.filePath(u"lab"_s)) + "\n");
        conf.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // XDG_CONFIG_HOME points the program's user configuration at the temporary folder.
        environment.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));

        const Run init = runCbcdesk({u"init"_s, u"--user"_s, u"admin"_s}, "Secret-1\n", environment);
        QCOMPARE(init.status, 0);
        QVERIFY(QFile::exists(dir.filePath(u"lab/shuju/main.db"_s)));
        // With --data-dir given, check must name that folder and never the configured one.
        const Run given = runCbcdesk({u"check"_s, u"--data-dir"_s, dir.filePath(u"other"_s)}, {}, environment);
        QVERIFY2(given.out.contains(dir.filePath(u"other"_s)) && !given.out.contains(dir.filePath(u"lab"_s)),
                 qPrintable(given.out));
    }

    void topLevelHelpListsTheVerbs()
    {
        const QStringList listed = listedVerbs();
        for (const auto &verb : {u"init"_s, u"replay"_s, u"receive"_s, u"report"_s})
            QVERIFY2(listed.contains(verb), qPrintable(listed.join(u' ')));
    }

    // Every verb --help lists, from the program's own list: its usage names it, in Chinese.
    void verbHelpIsTheVerbsOwnInChinese_data()
    {
        QTest::addColumn<QString>("verb");
        // Rows are built at run time, one per verb listed in the program's help.
        for (const QString &verb : listedVerbs())
            QTest::newRow(qPrintable(verb)) << verb;
    }
    void verbHelpIsTheVerbsOwnInChinese()
    {
        QFETCH(QString, verb);
        const Run help = run({verb, u"--help"_s});
        QCOMPARE(help.status, 0);
        QVERIFY2(help.out.startsWith(u"用法：cbcdesk %1 [选项]"_s.arg(verb)), qPrintable(help.out));
        QVERIFY(help.out.contains(u"--data-dir"_s));
        // None of the English texts QCommandLineParser prints by default, nor the binary's own
        // name, may appear.
        for (const auto &foreign : {u"Usage"_s, u"Options:"_s, u"Arguments:"_s, u"Displays"_s, u"--help-all"_s,
                                    QStringLiteral(CBCDESK_BINARY)})
            QVERIFY2(!help.out.contains(foreign), qPrintable(help.out));

        // An unknown option is a usage error, status 2, and the message must point to that verb's
        // help.
        const Run wrong = run({verb, u"--no-such-option"_s});
        QCOMPARE(wrong.status, 2);
        QVERIFY2(wrong.err.contains(u"未知选项"_s), qPrintable(wrong.err));
        QVERIFY2(wrong.err.contains(u"cbcdesk %1 --help"_s.arg(verb)), qPrintable(wrong.err));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"

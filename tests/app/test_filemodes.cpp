// Patient data only for the workstation's own account: what the program writes into a fresh data
// folder is closed to every other account, and a folder left open is narrowed.
#include "commandrun.h"
#include "common/privatefiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The rights bits of a file or folder, as ls shows them in octal.
int modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

} // namespace

class TestFileModes : public QObject
{
    Q_OBJECT

private slots:
    void whatTheProgramWritesIsTheAccountsOwn()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + u"/data"_s;
        const QStringList data{u"--data-dir"_s, root};
        QCOMPARE(runCbcdesk(QStringList{u"init"_s} + data + QStringList{u"--user"_s, u"admin"_s}, "Secret-12\n").status, 0);
        const CommandRun backup = runCbcdesk(QStringList{u"backup"_s} + data);
        QVERIFY2(backup.status == 0, qPrintable(backup.err));

        int files = 0;
        QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        QCOMPARE(modeOf(root), 0700);
        while (walk.hasNext()) {
            const QString path = walk.next();
            const bool folder = QFileInfo(path).isDir();
            files += folder ? 0 : 1;
            QVERIFY2(modeOf(path) == (folder ? 0700 : 0600),
                     qPrintable(u"%1: %2"_s.arg(path, QString::number(modeOf(path), 8))));
        }
        // The database, the report template and a backup at least.
        QVERIFY2(files >= 3, qPrintable(QString::number(files)));
        QVERIFY(QFileInfo::exists(root + u"/shuju/main.db"_s));
    }

    void aFolderOpenToOthersIsNarrowed_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("narrowed");
        QTest::newRow("0755") << 0755 << true;
        QTest::newRow("0770") << 0770 << true;
        QTest::newRow("0701") << 0701 << true;
        QTest::newRow("0700") << 0700 << false;
    }
    void aFolderOpenToOthersIsNarrowed()
    {
        QFETCH(int, mode);
        QFETCH(bool, narrowed);
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), mode_t(mode)) == 0);
        const QString note = cbc::narrowFolderToOwner(dir.path());
        QCOMPARE(!note.isEmpty(), narrowed);
        QCOMPARE(modeOf(dir.path()), 0700);
    }
};

QTEST_MAIN(TestFileModes)
#include "test_filemodes.moc"

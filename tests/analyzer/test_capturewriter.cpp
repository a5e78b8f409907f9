#include "common/fileerrors.h"
#include "analyzer/capturewriter.h"
#include "common/error.h"

#include <QDir>
#include <cerrno>
#include <cstring>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file of the folder, hidden ones (a temporary name left behind) included.
QStringList allFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A tmpfs of the given size mounted on a fresh folder, unmounted at the end. Mounting needs root.
class SmallFilesystem
{
public:
    explicit SmallFilesystem(int kilobytes)
    {
        const QString mountPoint = m_dir.path() + u"/fs"_s;
        QDir().mkpath(mountPoint);
        m_mounted = QProcess::execute(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=%1k"_s.arg(kilobytes),
                                                   u"tmpfs"_s, mountPoint}) == 0;
        if (m_mounted)
            m_path = mountPoint;
    }
    ~SmallFilesystem()
    {
        if (m_mounted)
            QProcess::execute(u"umount"_s, {m_path});
    }
    bool mounted() const { return m_mounted; }
    const QString &path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
};

} // namespace

class TestCaptureWriter : public QObject
{
    Q_OBJECT

private slots:
    // A capture is the bytes exactly, under a new name each time; no temporary file stays behind.
    void savesEveryByte_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("one byte") << qsizetype(1);
        QTest::newRow("a long run") << qsizetype(3 * 1024 * 1024);
    }
    void savesEveryByte()
    {
        QFETCH(qsizetype, size);
        QTemporaryDir dir;
        cbc::CaptureWriter writer(dir.path() + u"/captures"_s);
        const QByteArray bytes = randomBytes(size);
        const QString first = writer.save(bytes);
        const QString second = writer.save(bytes);
        QVERIFY(first != second);
        QCOMPARE(contents(first), bytes);
        QCOMPARE(contents(second), bytes);
        QCOMPARE(allFiles(writer.folder()).size(), 2);
        QCOMPARE(writer.heldCount(), 0);
    }

    // A write that fails is reported with its reason and leaves no file; the bytes stay in memory and
    // are saved, oldest first, once writing works again.
    void failedWriteIsHeldAndSavedLater()
    {
        QTemporaryDir dir;
        bool diskFull = true;
        cbc::CaptureWriter writer(dir.path(), [&](const QString &path, const QByteArray &bytes) {
            if (diskFull)
                throw cbc::Error(path + u"：No space left on device"_s);
            cbc::writeFileDurably(path, bytes);
        });
        for (const QByteArray &bytes : {QByteArray("first"), QByteArray("second")}) {
            try {
                writer.save(bytes);
                QFAIL("a failed write was reported as saved");
            } catch (const cbc::Error &error) {
                QVERIFY2(error.text().contains(u"No space left on device"_s), qPrintable(error.text()));
            }
        }
        QVERIFY(allFiles(dir.path()).isEmpty());
        QCOMPARE(writer.heldCount(), 2);

        cbc::CaptureWriter::HeldOutcome stillFull = writer.saveHeld();
        QVERIFY(stillFull.saved.isEmpty());
        QVERIFY(stillFull.failure.contains(u"No space left on device"_s));
        QCOMPARE(writer.heldCount(), 2);

        diskFull = false;
        const cbc::CaptureWriter::HeldOutcome freed = writer.saveHeld();
        QVERIFY2(freed.failure.isEmpty(), qPrintable(freed.failure));
        QCOMPARE(freed.saved.size(), 2);
        QCOMPARE(contents(freed.saved[0]), QByteArray("first"));
        QCOMPARE(contents(freed.saved[1]), QByteArray("second"));
        QCOMPARE(writer.heldCount(), 0);
    }

    // On a real full file system: the write fails with the system's reason, neither the final name
    // nor a temporary file is left, and after space is freed the held capture is saved whole.
    void fullFilesystem()
    {
        SmallFilesystem fs(256);
        if (!fs.mounted())
            QSKIP("NOT RUN: could not mount a 256 KiB tmpfs (needs root); the full disk is covered only by "
                  "the injected failure of failedWriteIsHeldAndSavedLater");
        {
            QFile filler(fs.path() + u"/filler"_s);
            QVERIFY(filler.open(QIODevice::WriteOnly));
            filler.write(QByteArray(200 * 1024, 'x'));
        }
        cbc::CaptureWriter writer(fs.path() + u"/captures"_s);
        const QByteArray bytes = randomBytes(120 * 1024);
        try {
            writer.save(bytes);
            QFAIL("a capture on a full disk was reported as saved");
        } catch (const cbc::Error &error) {
            QVERIFY2(error.text().contains(cbc::systemErrorText(ENOSPC)), qPrintable(error.text()));
        }
        QCOMPARE(allFiles(writer.folder()), QStringList());
        QCOMPARE(writer.heldCount(), 1);

        QVERIFY(QFile::remove(fs.path() + u"/filler"_s));
        const cbc::CaptureWriter::HeldOutcome freed = writer.saveHeld();
        QVERIFY2(freed.failure.isEmpty(), qPrintable(freed.failure));
        QCOMPARE(freed.saved.size(), 1);
        QCOMPARE(contents(freed.saved[0]), bytes);
        QCOMPARE(allFiles(writer.folder()).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCaptureWriter)
#include "test_capturewriter.moc"

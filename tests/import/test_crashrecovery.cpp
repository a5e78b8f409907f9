#include "app/station/catalogueranges.h"
#include "common/datafolder.h"
#include "importrig.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTransmissions = 40;
constexpr int kKills = 12;

// The fixture sent again and again, each time with a sample id of its own: 0010000, 0010001, ...
QByteArray longRun()
{
    QByteArray run;
    for (int i = 0; i < kTransmissions; ++i) {
        QByteArray one = Fixture::get().bytes;
        run += one.replace("ID:     0012345", "ID:     " + QByteArray::number(10000 + i).rightJustified(7, '0'));
    }
    return run;
}

// The sample numbers (0, 1, ...) of the transmissions in a capture.
QSet<int> samplesIn(const QString &text)
{
    static const QRegularExpression id(u"ID: *00(1[0-9]{4})"_s);
    QSet<int> found;
    for (auto it = id.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured(1).toInt() - 10000);
    return found;
}

// The seed of the kill moments: CBCDESK_TEST_SEED when set, to replay a failed run, else a new one.
quint32 killSeed()
{
    bool given = false;
    const quint32 seed = qEnvironmentVariable("CBCDESK_TEST_SEED").toUInt(&given);
    return given ? seed : QRandomGenerator::system()->generate();
}

} // namespace

// SIGKILL in the middle of a long replay, at many moments: after the next start nothing is half stored
// and no transmission that was taken up is lost.
class TestCrashRecovery : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    cbc::DataFolder m_folder{m_dir.path()};
    QString m_run;
    QString m_nothing;

    cbc::ConnectionSpec spec() const { return cbc::ConnectionSpec::sqlite(m_folder.databaseFile()); }

    QStringList replayArguments(const QString &recordNo, const QString &file) const
    {
        return {u"replay"_s, u"--data-dir"_s, m_dir.path(), u"--record"_s, recordNo, file};
    }

    QString newCaseRecord() const
    {
        cbc::DataStore store(spec());
        return caserecords::post(store);
    }

    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile out(m_dir.filePath(name));
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return out.fileName();
    }

    QStringList captureFiles() const { return QDir(m_folder.capturesDir()).entryList(QDir::Files, QDir::Name); }

private slots:
    void initTestCase()
    {
        m_folder.createFolders();
        cbc::DataStore::createDatabase(spec(), cbc::catalogueRanges());
        m_run = writeFile(u"run.bin"_s, longRun());
        m_nothing = writeFile(u"nothing.bin"_s, QByteArray());
    }

    void killedReplayLosesNothing()
    {
        // An uninterrupted run first: it stores them all, and says how long a run takes.
        QElapsedTimer clock;
        clock.start();
        QProcess whole;
        whole.start(QStringLiteral(CBCDESK_BINARY), replayArguments(newCaseRecord(), m_run));
        QVERIFY(whole.waitForFinished(120000));
        QVERIFY2(whole.exitCode() == 0, whole.readAllStandardError().constData());
        const qint64 runMs = clock.elapsed();
        qInfo("an uninterrupted run of %d transmissions takes %lld ms", kTransmissions, runMs);
        const quint32 seed = killSeed();
        qInfo("kill moments from seed %u (CBCDESK_TEST_SEED=%u replays them, scaled to the run's length)", seed, seed);
        QRandomGenerator moments(seed);

        for (int kill = 0; kill < kKills; ++kill) {
            const QString recordNo = newCaseRecord();
            const QStringList capturesBefore = captureFiles();
            QProcess replay;
            replay.start(QStringLiteral(CBCDESK_BINARY), replayArguments(recordNo, m_run));
            QVERIFY(replay.waitForStarted());
            QTest::qWait(int(runMs * (kill + moments.generateDouble()) / kKills));
            replay.kill(); // SIGKILL
            replay.waitForFinished();

            // The next start puts right what the killed one left.
            QProcess next;
            next.start(QStringLiteral(CBCDESK_BINARY), replayArguments(recordNo, m_nothing));
            QVERIFY(next.waitForFinished(60000));
            const QString told = QString::fromUtf8(next.readAllStandardOutput());

            cbc::DataStore store(spec());
            QCOMPARE(caserecords::countOf(store, u"SELECT count(*) FROM shuju s WHERE (SELECT count(*) FROM bl_suju b "
                                               u"WHERE b.hao = CAST(s.id AS TEXT)) <> 20"_s),
                     0);
            QList<int> stored;
            for (QSqlQuery q = cbc::execSql(store.database(), u"SELECT id2 FROM shuju WHERE hao = '%1'"_s.arg(recordNo));
                 q.next();)
                stored << q.value(0).toString().trimmed().toInt() - 10000;
            const QSet<int> storedSamples(stored.begin(), stored.end());
            QCOMPARE(storedSamples.size(), stored.size()); // none stored twice

            QSet<int> captured;
            for (const QString &name : captureFiles()) {
                QVERIFY2(!name.startsWith(u"pending-"_s), qPrintable(name));
                if (capturesBefore.contains(name))
                    continue;
                QFile capture(m_folder.capturesDir() + u"/"_s + name);
                QVERIFY(capture.open(QIODevice::ReadOnly));
                captured += samplesIn(QString::fromLatin1(capture.readAll()));
                QVERIFY2(told.contains(name), qPrintable(told)); // the operator was told where it is
            }
            // Everything taken up is stored or captured: the samples form an unbroken run from the first.
            const QSet<int> kept = storedSamples + captured;
            qInfo("kill %d: %lld stored, %lld kept as captures", kill, qint64(storedSamples.size()), qint64(captured.size()));
            for (int sample = 0; sample < kept.size(); ++sample)
                QVERIFY2(kept.contains(sample), qPrintable(u"kill %1: sample %2 is neither stored nor captured"_s.arg(kill).arg(sample)));
        }
    }
};

QTEST_GUILESS_MAIN(TestCrashRecovery)
#include "test_crashrecovery.moc"

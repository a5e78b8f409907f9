#pragma once

#include "analyzer/stagedimport.h"
#include "analyzer/transmission.h"
#include "app/station/importstation.h"
#include "link/importdriver.h"
#include "common/markerprefix.h"
#include "records/datastore.h"
#include "db/dialect.h"
#include "db/sqlexec.h"
#include "caserecords.h"
#include "tempstore.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

// The realistic transmission of the fixtures folder, and its pieces: each from its block marker up to
// the next marker (the WBC piece to the end).
struct Fixture
{
    QByteArray bytes;
    QByteArray rbcPiece;
    QByteArray pltPiece;
    QByteArray wbcPiece;

    static QByteArray marker(const char *block) { return QByteArray(cbc::kDefaultMarkerPrefix) + '_' + block; }

    // Another file of the fixtures folder.
    static QByteArray file(const QString &name)
    {
        QFile file(QStringLiteral(CBCDESK_FIXTURES "/") + name);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("fixture %s missing", qPrintable(name));
        return file.readAll();
    }

    // The pieces of every transmission in bytes, in order: each from its marker up to the next one.
    static QList<QByteArray> pieces(const QByteArray &bytes)
    {
        QList<qsizetype> starts;
        for (qsizetype at = bytes.indexOf("HEMA-ANALYZER_"); at >= 0; at = bytes.indexOf("HEMA-ANALYZER_", at + 1))
            starts << at;
        QList<QByteArray> out;
        for (qsizetype i = 0; i < starts.size(); ++i)
            out << bytes.mid(starts[i], i + 1 < starts.size() ? starts[i + 1] - starts[i] : -1);
        return out;
    }

    // The fixture's 20 value texts in catalogue order.
    static QStringList values()
    {
        return {QStringLiteral("11.2"), QStringLiteral("2.1"),  QStringLiteral("0.5"),  QStringLiteral("8.6"),
                QStringLiteral("18.8"), QStringLiteral("4.5"),  QStringLiteral("76.7"), QStringLiteral("135"),
                QStringLiteral("29.3"), QStringLiteral("335"),  QStringLiteral("4.61"), QStringLiteral("41.2"),
                QStringLiteral("89.4"), QStringLiteral("42.1"), QStringLiteral("12.9"), QStringLiteral("95"),
                QStringLiteral("0.18"), QStringLiteral("9.6"),  QStringLiteral("15.8"), QStringLiteral("23.4")};
    }

    static const Fixture &get()
    {
        static const Fixture fixture = [] {
            Fixture f;
            QFile file(QStringLiteral(CBCDESK_FIXTURES "/transmission.bin"));
            if (!file.open(QIODevice::ReadOnly))
                qFatal("fixture transmission.bin missing");
            f.bytes = file.readAll();
            const qsizetype plt = f.bytes.indexOf(marker("PLT"));
            const qsizetype wbc = f.bytes.indexOf(marker("WBC"));
            f.rbcPiece = f.bytes.left(plt);
            f.pltPiece = f.bytes.mid(plt, wbc - plt);
            f.wbcPiece = f.bytes.mid(wbc);
            return f;
        }();
        return fixture;
    }

    // The histogram text of a piece as it must be stored: the received bytes from the marker to the
    // "KRZ" that ends the block (the last one of the piece: the result section holds none).
    static QString histogramText(const QByteArray &piece)
    {
        const qsizetype start = marker("RBC").size();
        return cbc::escapeReceived(piece.mid(start, piece.lastIndexOf("KRZ") - start));
    }

    // The fixture with one piece's text replaced (the pieces repeat the sample and date lines).
    static QByteArray withPlt(const QByteArray &from, const QByteArray &to)
    {
        QByteArray plt = get().pltPiece;
        return get().rbcPiece + plt.replace(from, to) + get().wbcPiece;
    }
    static QByteArray withWbc(const QByteArray &from, const QByteArray &to)
    {
        QByteArray wbc = get().wbcPiece;
        return get().rbcPiece + get().pltPiece + wbc.replace(from, to);
    }
    static QByteArray withRbc(const QByteArray &from, const QByteArray &to)
    {
        QByteArray rbc = get().rbcPiece;
        return rbc.replace(from, to) + get().pltPiece + get().wbcPiece;
    }
};

// Makes the database refuse every result item of the code RBC (the 11th of a result set), with an
// error text that holds "refused".
inline void refuseRbcItems(const QSqlDatabase &db)
{
    if (cbc::Dialect::of(db).onServer())
        cbc::execSql(db, QStringLiteral("ALTER TABLE bl_suju ADD CONSTRAINT refused CHECK (name <> 'RBC')"));
    else
        cbc::execSql(db, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON bl_suju WHEN NEW.name = 'RBC' "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
}

// Makes every commit fail that leaves a new row in `table`, as a full disk does: a constraint that the
// database checks only at the commit. The error text holds "foreign key" (in either case).
inline void failCommitsOfNewRowsIn(const QSqlDatabase &db, const QString &table)
{
    cbc::execSql(db, QStringLiteral("CREATE TABLE IF NOT EXISTS commit_guard (id INTEGER PRIMARY KEY)"));
    if (cbc::Dialect::of(db).onServer()) {
        // Rows already there keep a null guard, which the constraint lets pass.
        cbc::execSql(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN guard INTEGER").arg(table));
        cbc::execSql(db, QStringLiteral("ALTER TABLE %1 ALTER COLUMN guard SET DEFAULT 1").arg(table));
        cbc::execSql(db, QStringLiteral("ALTER TABLE %1 ADD FOREIGN KEY (guard) REFERENCES commit_guard (id) "
                                        "DEFERRABLE INITIALLY DEFERRED")
                             .arg(table));
        return;
    }
    // SQLite checks a foreign key only where a row is written, so rows already there do not count.
    cbc::execSql(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN guard INTEGER DEFAULT 1 REFERENCES commit_guard (id) "
                                    "DEFERRABLE INITIALLY DEFERRED")
                         .arg(table));
    cbc::execSql(db, QStringLiteral("PRAGMA foreign_keys = ON"));
}

// A data store with one case record, the import over it, a driver ticking on a virtual clock, and
// everything the import reports.
struct ImportRig
{
    TempStore t;
    QString recordNo;
    QString capturesDir;
    cbc::VirtualStageTimer *timer;
    cbc::ImportStation station;
    cbc::StagedImport &import;
    cbc::ImportDriver &driver;

    int triggers = 0;
    QList<cbc::ResultSet> stored;
    QStringList failures;
    QStringList earlier;
    QStringList captures;

    ImportRig()
        : recordNo(caserecords::post(*t.store))
        , capturesDir(t.dir.path() + QStringLiteral("/captures"))
        , timer(new cbc::VirtualStageTimer)
        , station(*t.store, capturesDir, [this] { return recordNo; }, std::unique_ptr<cbc::StageTimer>(timer))
        , import(station.import())
        , driver(station.driver())
    {
        QObject::connect(&driver, &cbc::ImportDriver::triggered, [this] { ++triggers; });
        QObject::connect(&import, &cbc::StagedImport::resultSetStored,
                         [this](const cbc::ResultSet &set) { stored << set; });
        QObject::connect(&import, &cbc::StagedImport::importFailed, [this](const QString &m) { failures << m; });
        QObject::connect(&import, &cbc::StagedImport::earlierTransmissionSaved,
                         [this](const QString &m) { earlier << m; });
        QObject::connect(&import, &cbc::StagedImport::captureSaved, [this](const QString &p) { captures << p; });
        station.prepare();
    }

    // Delivers bytes in chunks of `chunk`, each when its last byte arrives at 1920 bytes a second,
    // starting now; the clock ends at the last chunk.
    void deliver(const QByteArray &bytes, int chunk = 2048)
    {
        const qint64 start = timer->now();
        for (qsizetype at = 0; at < bytes.size(); at += chunk) {
            const qsizetype end = qMin<qsizetype>(at + chunk, bytes.size());
            timer->advanceTo(start + (end * 1000 + 1919) / 1920);
            driver.receiveChunk(bytes.mid(at, end - at));
        }
    }
    void deliverChunks(const QList<QByteArray> &chunks)
    {
        for (const QByteArray &chunk : chunks)
            driver.receiveChunk(chunk);
    }
    void advance(qint64 ms) { timer->advanceTo(timer->now() + ms); }

    QSqlQuery sql(const QString &statement) const
    {
        return cbc::execSql(t.store->database(), statement);
    }
    int count(const QString &statement) const { return caserecords::countOf(*t.store, statement); }
    int resultSets() const { return count(QStringLiteral("SELECT count(*) FROM shuju")); }
    int resultItems() const { return count(QStringLiteral("SELECT count(*) FROM bl_suju")); }

    QByteArray captureBytes(int index) const
    {
        QFile file(captures.value(index));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    qsizetype captureFiles() const { return QDir(capturesDir).entryList(QDir::Files).size(); }

    // The pending file of a result set, empty when there is none.
    QString pendingFile(qint64 resultSetId) const
    {
        const QStringList found = QDir(capturesDir).entryList({QStringLiteral("pending-*-%1.bin").arg(resultSetId)}, QDir::Files);
        return found.isEmpty() ? QString() : capturesDir + QStringLiteral("/") + found.first();
    }

    // Ended and clean: no import running, timer stopped, log and buffers empty.
    bool idleAndEmpty() const
    {
        const cbc::StageBuffers &b = import.buffers();
        return !driver.isTimerActive() && !import.isImporting() && b.receptionLog.isEmpty() && b.rbcText.isEmpty()
               && b.pltPart.isEmpty() && b.wbcPart.isEmpty() && b.wbcValues.isEmpty() && b.pltValues.isEmpty();
    }
};

// Another run of the program over the rig's database and captures folder, with a clock of its own.
// Destroying it ends the run as a crash would: nothing of its import is put right.
struct OtherRun
{
    cbc::VirtualStageTimer *timer = new cbc::VirtualStageTimer;
    std::unique_ptr<cbc::ImportStation> station;

    explicit OtherRun(ImportRig &rig)
        : station(std::make_unique<cbc::ImportStation>(*rig.t.store, rig.capturesDir, [&rig] { return rig.recordNo; },
                                                       std::unique_ptr<cbc::StageTimer>(timer)))
    {
        station->prepare();
    }
    cbc::StagedImport &import() { return station->import(); }
    void deliver(const QByteArray &bytes)
    {
        station->driver().receiveChunk(bytes);
    }
    void advance(qint64 ms) { timer->advanceTo(timer->now() + ms); }
};

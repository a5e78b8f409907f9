// Feeds arbitrary bytes, in arbitrary chunkings, through the reception, the stage driver and the five
// stages into a temporary SQLite database, and checks what the import promises: it never crashes,
// never leaves half a result set, and never stores a result set mixed from two transmissions.
//
// Input: byte 0 gives the number n (1-4) of chunk sizes, the next n bytes the sizes (used in turn),
// the rest is what the analyzer sends.

#include "analyzer/catalogue.h"
#include "analyzer/stagedimport.h"
#include "analyzer/transmission.h"
#include "app/station/importstation.h"
#include "common/markerprefix.h"
#include "link/replay.h"
#include "db/sqlexec.h"
#include "tempstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

TempStore *tempStore = nullptr;
QString capturesDir;
const QString prefix = QString::fromLatin1(cbc::kDefaultMarkerPrefix);

[[noreturn]] void fail(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "import invariant broken: %s %s\n", what, qPrintable(detail));
    std::abort();
}

int chunkSize(unsigned char code)
{
    if (code == 0)
        return 2048;
    if (code <= 64)
        return code;
    return qMin(2048, (code - 64) * 11 + 64);
}

qsizetype lastBefore(const QString &text, const QString &marker, qsizetype limit)
{
    const qsizetype from = limit - marker.size();
    return from < 0 ? -1 : text.lastIndexOf(marker, from);
}

// The three blocks of the set come from one transmission: consecutive RBC, PLT and WBC markers of the
// stream, each followed by its block text and "KRZ", and the values from the sections after them.
bool fromOneTransmission(const QString &stream, const cbc::ResultSet &set)
{
    const cbc::BlockMarkers m(prefix);
    for (qsizetype w = stream.indexOf(m.wbc); w >= 0; w = stream.indexOf(m.wbc, w + 1)) {
        if (!QStringView(stream).mid(w + m.wbc.size()).startsWith(set.wbc + u"KRZ"_s))
            continue;
        const qsizetype p = lastBefore(stream, m.plt, w);
        if (p < 0 || !QStringView(stream).mid(p + m.plt.size()).startsWith(set.plt + u"KRZ"_s))
            continue;
        const qsizetype r = lastBefore(stream, m.rbc, p);
        if (r < 0 || !QStringView(stream).mid(r + m.rbc.size()).startsWith(set.rbc + u"KRZ"_s))
            continue;
        bool valuesFit = true;
        for (int k = 0; k < cbc::kCatalogueSize && valuesFit; ++k) {
            const QString &value = set.items[k].value;
            if (value.contains(u'"'))
                continue; // a quoted field loses its quotes
            const QStringView section = k < 10 ? QStringView(stream).mid(w) : QStringView(stream).mid(p, w - p);
            valuesFit = section.contains(value);
        }
        if (valuesFit)
            return true;
    }
    return false;
}

int count(const QString &statement)
{
    QSqlQuery q = cbc::execSql(tempStore->store->database(), statement);
    q.next();
    return q.value(0).toInt();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    tempStore = new TempStore;
    cbc::execSql(tempStore->store->database(), u"PRAGMA synchronous = OFF"_s);
    capturesDir = tempStore->dir.path() + u"/captures"_s;
    cbc::execSql(tempStore->store->database(), u"INSERT INTO x (name) VALUES ('fuzz')"_s);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t n = 1 + data[0] % 4;
    if (size < 1 + n)
        return 0;
    QList<int> sizes;
    for (size_t i = 1; i <= n; ++i)
        sizes << chunkSize(data[i]);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1 + n), qsizetype(size - 1 - n));

    cbc::execSql(tempStore->store->database(), u"DELETE FROM shuju"_s);
    cbc::execSql(tempStore->store->database(), u"DELETE FROM bl_suju"_s);
    QDir(capturesDir).removeRecursively();

    cbc::ImportStation station(*tempStore->store, capturesDir, [] { return u"1"_s; });
    station.prepare();
    cbc::StagedImport &import = station.import();
    QList<cbc::ResultSet> stored;
    QObject::connect(&import, &cbc::StagedImport::resultSetStored,
                     [&stored](const cbc::ResultSet &set) { stored << set; });
    cbc::Replay replay(import);
    replay.setChunkSizes(sizes);
    replay.feed(bytes);

    if (import.isImporting() || replay.driver().isTimerActive())
        fail("an import still runs after the silence");
    if (count(u"SELECT count(*) FROM shuju"_s) != stored.size())
        fail("result sets never completed");
    if (count(u"SELECT count(*) FROM shuju WHERE riqi IS NULL OR id2 IS NULL"_s) != 0)
        fail("a result set without its sample id and date");
    if (count(u"SELECT count(*) FROM bl_suju WHERE hao NOT IN (SELECT CAST(id AS TEXT) FROM shuju)"_s) != 0)
        fail("result items without their result set");
    const QString stream = cbc::escapeReceived(bytes);
    for (const cbc::ResultSet &set : std::as_const(stored)) {
        QSqlQuery items = cbc::execSql(tempStore->store->database(),
                                       u"SELECT name FROM bl_suju WHERE hao = :hao ORDER BY \"ID\""_s,
                                       {{u":hao"_s, QString::number(set.id)}});
        int k = 0;
        for (; items.next(); ++k) {
            if (k >= cbc::kCatalogueSize || items.value(0).toString() != cbc::catalogue()[size_t(k)].code)
                fail("result items out of catalogue order");
        }
        if (k != cbc::kCatalogueSize)
            fail("a result set without its 20 items", QString::number(k));
        if (!fromOneTransmission(stream, set))
            fail("a result set mixed from two transmissions", set.sampleId);
    }
    if (replay.storedResultSets() > replay.transmissions())
        fail("more result sets than transmissions");
    return 0;
}

// Building one result message, and delivering 1,000 queued messages to a local MLLP listener that
// answers AA at once.
#include "analyzer/catalogue.h"
#include "db/sqlexec.h"
#include "exchange/outboxsender.h"
#include "hl7/mllp.h"
#include "hl7/resultmessage.h"
#include "records/database.h"
#include "records/outbox.h"
#include "records/resultsets.h"
#include "records/datastore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Builds one result message with an item for each catalogue entry, all valued "12.5" and flagged
// "↑". The patient name carries '|' and '^', the field and component separators of HL7 v2, so the
// timed build also meets text that cannot go into a field as it stands.
cbc::hl7::ResultMessage sampleMessage()
{
    cbc::hl7::ResultMessage m;
    m.controlId = u"1-20261213093005123"_s;
    m.createdAt = QDateTime(QDate(2026, 12, 13), QTime(9, 30, 5));
    m.hospital = u"测试人民医院"_s;
    m.caseNumber = u"B778899"_s;
    m.patientName = u"白|血^明"_s;
    m.sex = u"男"_s;
    m.department = u"内科"_s;
    m.bed = u"12床"_s;
    m.doctor = u"李民"_s;
    m.sampleId = u"0012345"_s;
    m.analysedAt = u"2026-12-13 09:30:05"_s;
    for (const cbc::CatalogueEntry &entry : cbc::catalogue())
        m.items << cbc::hl7::OutgoingItem{entry.code, entry.name, u"12.5"_s, entry.unit, entry.range, u"↑"_s, false};
    return m;
}

void BM_BuildResultMessage(benchmark::State &state)
{
    const cbc::hl7::ResultMessage message = sampleMessage();
    // The message is built once outside the loop, so only buildResultMessage is timed;
    // DoNotOptimize keeps each built result from being thrown away.
    for (auto _ : state)
        benchmark::DoNotOptimize(cbc::hl7::buildResultMessage(message));
}
BENCHMARK(BM_BuildResultMessage);

// Answers every framed message with an AA naming its control id.
class AcceptingListener : public QTcpServer
{
public:
    AcceptingListener()
    {
        // Port 0 lets the system pick a free local port; the sender later learns it through
        // serverPort().
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                // Each accepted socket gets its own MllpReader, deleted when that socket is
                // destroyed, so frames from different connections never mix.
                auto *reader = new cbc::hl7::MllpReader;
                connect(socket, &QObject::destroyed, [reader] { delete reader; });
                connect(socket, &QTcpSocket::readyRead, socket, [socket, reader] {
                    reader->append(socket->readAll());
                    // One readyRead may bring part of a frame or several frames: the reader keeps
                    // the bytes, and next() yields each complete message in turn.
                    while (const auto message = reader->next()) {
                        const QByteArray header = message->left(message->indexOf('\r'));
                        // Splitting MSH on '|' puts the segment name at index 0 and MSH-2 at index
                        // 1, so index 9 is MSH-10, the control id; value() gives an empty id when
                        // the header has fewer fields.
                        const QByteArray controlId = header.split('|').value(9);
                        socket->write(cbc::hl7::framed("MSH|^~\\&|HIS||cbcdesk||20261213||ACK^R01|A|P|2.5.1\rMSA|AA|" + controlId + '\r'));
                    }
                });
            }
        });
    }
};

void BM_Deliver1000Messages(benchmark::State &state)
{
    for (auto _ : state) {
        // Timing is paused while a fresh database, result set and queue are built, so each
        // iteration measures delivery alone and starts with the same 1,000 queued messages.
        state.PauseTiming();
        QTemporaryDir dir;
        const auto spec = cbc::ConnectionSpec::sqlite(dir.filePath(u"main.db"_s));
        cbc::DataStore::createDatabase(spec, {});
        cbc::Database db(spec);
        cbc::ResultSetRepository sets(db);
        cbc::OutboxRepository outbox(db);
        {
            cbc::Transaction transaction(db.handle());
            const qint64 set = sets.insert(u"1"_s, {}, {}, {});
            QList<cbc::ResultItem> items;
            for (const cbc::CatalogueEntry &entry : cbc::catalogue())
                items << cbc::ResultItem{entry.code, entry.name, u"12.5"_s, {}, entry.unit, entry.range};
            sets.complete(set, u"1"_s, u"2026-12-13 09:30:05"_s, items);
            // All 1,000 releases name the same result set and are queued in the one transaction,
            // committed before the sender starts.
            for (int i = 0; i < 1000; ++i)
                outbox.queueRelease(set);
            transaction.commit();
        }
        AcceptingListener listener;
        cbc::OutboxSender sender(db, cbc::OutboxSender::Mode::UntilDone,
                                 cbc::DeliveryTarget{u"127.0.0.1"_s, listener.serverPort(), {}});
        QEventLoop loop;
        // done is connected before start(), so a sender that finishes quickly cannot end before
        // the loop listens for it.
        QObject::connect(&sender, &cbc::OutboxSender::done, &loop, &QEventLoop::quit);
        state.ResumeTiming();
        sender.start();
        loop.exec();
        if (sender.delivered() != 1000)
            state.SkipWithError("not every message was delivered");
    }
}
// Three iterations only: each builds a new SQLite database and delivers 1,000 messages.
BENCHMARK(BM_Deliver1000Messages)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

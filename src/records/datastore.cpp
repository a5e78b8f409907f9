/*
 * Builds the one data store: opens the database, then makes a dataset for each of the six tables,
 * each reading every row with a plain select. Each dataset is given the change history, a write
 * check and, for result items, a hook that flags a corrected value again. Only the settings, users
 * and ranges datasets are opened here. The datasets take the connection name from m_database, so
 * m_database must be declared before them.
 */
#include "records/datastore.h"

#include "common/error.h"
#include "db/schema.h"
#include "db/tables.h"
#include "records/rejudging.h"
#include "records/userrights.h"

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// The statement a list starts with: every row, in stored order when orderKey is given.
QString selectAll(const QString &table, const QString &orderKey = {})
{
    QString statement = u"select * from %1"_s.arg(Schema::quote(table));
    // With no order key the rows come in whatever order the database returns them; selectAll(t, k)
    // gives "select * from <t> order by <k>", with both names quoted.
    if (!orderKey.isEmpty())
        statement += u" order by %1"_s.arg(Schema::quote(orderKey));
    return statement;
}

} // namespace

// Members are built in the order the header declares them: the history needs the database's
// connection name, the item log needs the database and the history, and the session needs the
// history.
DataStore::DataStore(const ConnectionSpec &spec, QObject *parent)
    : QObject(parent)
    , m_database(spec)
    , m_history(m_database.connectionName())
    , m_itemChanges(m_database, m_history)
    , m_session(m_history)
    , m_caseRecords(connectionName(), tables::CaseRecord::table, tables::CaseRecord::key, selectAll(tables::CaseRecord::table), this)
    , m_resultSets(connectionName(), tables::ResultSet::table, tables::ResultSet::key, selectAll(tables::ResultSet::table), this)
    , m_resultItems(connectionName(), tables::ResultItem::table, tables::ResultItem::key, selectAll(tables::ResultItem::table), this)
    , m_settings(connectionName(), tables::Settings::table, tables::Settings::key, selectAll(tables::Settings::table, tables::Settings::key), this)
    , m_users(connectionName(), tables::User::table, tables::User::key, selectAll(tables::User::table), this)
    , m_ranges(connectionName(), tables::Range::table, tables::Range::key, selectAll(tables::Range::table, tables::Range::key), this)
{
    m_caseRecords.setDayFields({tables::CaseRecord::date});
    // The result items are pointed at m_itemChanges after this loop; reversing the two steps would
    // leave them on the plain history.
    for (Dataset *dataset : {&m_caseRecords, &m_resultSets, &m_resultItems, &m_settings, &m_users, &m_ranges})
        dataset->setHistory(&m_history);
    m_resultItems.setHistory(&m_itemChanges);
    // The checks and the pre-post hook are in place before any dataset is opened. Case records,
    // result sets and result items are not opened here.
    installWriteChecks();
    rejudgeCorrectedValues();
    m_settings.open();
    m_users.open();
    m_ranges.open();
}

DataStore::~DataStore()
{
    // The body runs before any member is destroyed, so each dataset is closed while m_database
    // still holds the connection.
    for (Dataset *dataset : {&m_caseRecords, &m_resultSets, &m_resultItems, &m_settings, &m_users, &m_ranges})
        dataset->close();
}

void DataStore::installWriteChecks()
{
    const auto requiring = [this](Action action, Dataset &dataset) {
        // The check captures the dataset by reference and reads its current row when the write
        // happens. An insert has no stored key yet, so it is checked with an empty row key.
        dataset.setWriteCheck([this, action, &dataset](Dataset::Write write) {
            const QString rowKey = write == Dataset::Write::Insert ? QString() : dataset.text(dataset.keyField());
            m_session.require(action, dataset.table(), rowKey);
        });
    };
    for (Dataset *records : {&m_caseRecords, &m_resultSets, &m_resultItems})
        requiring(Action::EditRecords, *records);
    requiring(Action::ChangeSettings, m_settings);
    requiring(Action::ChangeRanges, m_ranges);
    // The users table gets its own check, which is given the session, the database, the dataset
    // and the kind of write.
    m_users.setWriteCheck([this](Dataset::Write write) { checkUserWrite(m_session, m_database, m_users, write); });
}

void DataStore::rejudgeCorrectedValues()
{
    // A corrected value is flagged again by the range the item was judged by, whichever command posts
    // it: a flag judged for the old value would contradict the new one on screen and on paper.
    m_resultItems.setBeforePost([this] {
        namespace ResultItem = tables::ResultItem;
        // A post that leaves the value unchanged keeps the stored flag as it is.
        if (!m_resultItems.changedFields().contains(ResultItem::value))
            return;
        // The result set key is stored as text and parsed here; text that is not a number gives 0.
        const QString flag = correctedFlag(m_database, m_resultItems.text(ResultItem::resultSet).toLongLong(),
                                           m_resultItems.text(ResultItem::code), m_resultItems.text(ResultItem::value),
                                           m_resultItems.text(ResultItem::range));
        // An empty flag is stored as NULL, not as an empty string.
        m_resultItems.setValue(ResultItem::flag, flag.isEmpty() ? QVariant() : QVariant(flag));
    });
}

void DataStore::createDatabase(const ConnectionSpec &spec, const QList<RangeRow> &ranges)
{
    Database::create(spec, ranges);
}

} // namespace cbc

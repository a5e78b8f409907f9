#pragma once

#include <QObject>
#include <QString>

namespace cbc {

class DataStore;

// Keeps the result-set list and the result items on the case record that is current, however it
// became current: a click, the arrow keys, Page Up/Down, a deletion, 新建病历 or a search. When
// another record becomes current its result sets are listed with the items of the first one, or both
// lists are emptied when there is none (a new record not yet stored included), so the lists never show
// one patient's results beside another's details.
class RecordFollower : public QObject
{
    Q_OBJECT

public:
    explicit RecordFollower(DataStore &store, QObject *parent = nullptr);

    // The case record the lists were last loaded for; empty when they show none.
    const QString &followedRecord() const { return m_followed; }

    // Loads the lists again when the current case record is not the one they show. Throws cbc::Error
    // with the database's text; the lists are then emptied.
    void follow();

signals:
    // The lists were loaded for another record, or emptied: the window draws the charts anew.
    void followed();
    // Loading the lists failed; the text is the error's own.
    void failed(const QString &text);

private:
    QString currentRecord() const;
    void followQuietly();

    DataStore &m_store;
    QString m_followed;
};

} // namespace cbc

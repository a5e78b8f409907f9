#pragma once

#include "records/casesearch.h"

#include <QDate>
#include <QObject>

namespace cbc {

class DataStore;

// What the operator does with case records and their results, on the data store's datasets and
// without any window: the search, the clicks in the three lists and the editing commands. Each
// command throws cbc::Error with the database's own text; the window shows it.
class RecordEditing : public QObject
{
    Q_OBJECT

public:
    explicit RecordEditing(DataStore &store, QObject *parent = nullptr);

    // 查询: the case records of the search; a change not yet saved is discarded. The caller then
    // reloads the result sets of the first record and draws them.
    void search(const CaseSearch &search);
    // A click in the case-record list: its result sets, and the items of the first one in the
    // database's order.
    void caseRecordClicked();
    // A click in the result-set list: the items of the current result set in the order stored.
    void resultSetClicked();

    // 新建病历: a new case record holding today's date, stored at once and current. The lists of
    // result sets and items are not reloaded.
    void newCaseRecord(const QDate &today);
    bool canCreateCaseRecord() const { return m_canCreate; }
    // 保存: the case record, then silently the current result set and result item. Details typed on
    // a list without rows are stored with today's date when none was given.
    void save(const QDate &today);
    // save(), and whether it changed the stored sex or age of a record that has result sets: their
    // flags were judged by the old ones.
    bool saveChangedPatientOfResults(const QDate &today);
    // The result sets of the current case record judged again by its sex and age (rejudgeCaseRecord),
    // then its lists reloaded; returns how many items changed.
    int rejudgeCurrentCaseRecord();
    // 删除 after the operator said Yes: the current case record; its result sets stay stored.
    void deleteCaseRecord();
    // The examination date picker: stored at once, then the record is in editing again.
    void changeDate(const QDate &day);
    // 删除 in the result-set list: the items and the result set, in one transaction with their
    // history. The result items list stays closed until the next click or search; "没有可删除的记录"
    // when the list holds no result set.
    void deleteResultSet();
    // The question 删除 asks first, naming the patient and the sample number of the current result
    // set; "没有可删除的记录" when the list holds none.
    QString deleteResultSetQuestion() const;
    // Whether the details of the current case record hold typed changes not yet stored (the texts
    // in the bound boxes are handed to the row first).
    bool caseRecordHasUnsavedChanges();
    // Drops the typed details of the current case record (不保存).
    void discardCaseRecordChanges();
    // 保存 of the result edit strip: the typed name and value; the flag stays as it was. A change
    // withdraws the review of the result set, and its line in the list says so.
    void saveResultItem();
    // 审核: the current result set reviewed by the signed-in user; throws AccessDenied when their role
    // may not review.
    void reviewResultSet();

signals:
    void canCreateCaseRecordChanged(bool enabled);

private:
    void setCanCreate(bool enabled);

    DataStore &m_store;
    bool m_canCreate = true;
};

} // namespace cbc

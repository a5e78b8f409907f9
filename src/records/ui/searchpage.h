#pragma once

#include "records/casesearch.h"

#include <QWidget>

class QDateEdit;
class QPushButton;

namespace cbc {

class DatasetGrid;
class Dataset;

// The page "病历表查询": the date range and the search button above the case-record list.
class SearchPage : public QWidget
{
    Q_OBJECT

public:
    SearchPage(Dataset &caseRecords, QWidget *parent = nullptr);

    CaseSearch search() const;
    void setRange(const QDate &from, const QDate &to);

    QDateEdit *fromDate; // DateTimePicker2: start of the date range
    QDateEdit *toDate; // DateTimePicker3: end of the date range
    QPushButton *searchButton; // Button1: 查询
    DatasetGrid *caseRecordGrid; // DBGrid3: the case-record list
};

} // namespace cbc

#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace cbc {

class Dataset;

// The search of the case-record list: an inclusive range of examination dates and the ticked
// filters. The name filter finds names that hold the text; every other filter matches the whole field.
struct CaseSearch
{
    QDate from;
    QDate to;
    std::optional<QString> name;
    std::optional<QString> department;
    std::optional<QString> testNumber;
    std::optional<QString> caseNumber;
    std::optional<QString> sampleType;
    std::optional<QString> doctor;
    std::optional<QString> bed;

    static CaseSearch lastDays(int days, const QDate &today);
};

// Closes the case-record dataset and sets its statement and parameters; the caller opens it.
// Typed filter texts travel as bound parameters, never inside the statement.
void applyCaseSearch(Dataset &caseRecords, const CaseSearch &search);

} // namespace cbc

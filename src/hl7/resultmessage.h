#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace cbc::hl7 {

// One result item as it goes out.
struct OutgoingItem
{
    QString code;  // the analyzer's code, the local code beside the LOINC code
    QString name;  // the Chinese name
    QString value; // as stored; sent as a number when it reads as one
    QString unit;  // as stored
    QString range; // the reference range it was judged by
    QString flag;  // "↑", "↓" or empty
    bool corrected = false; // changed by an operator since the analyzer sent it
};

// Everything one ORU^R01 carries: the case record, the result set and its items.
struct ResultMessage
{
    QString controlId;   // unique, kept for every sending of the same message
    QDateTime createdAt;
    QString hospital;    // the settings row's hospital: the sending facility
    QString caseNumber;  // 病历号, the patient identifier
    QString patientName;
    QString sex;         // as stored: 男, 女, anything else, or nothing
    QString department;
    QString bed;
    QString doctor;
    QString sampleId;    // the sample number
    QString analysedAt;  // the result set's date as the import wrote it
    bool correction = false; // sent again after a released result set was corrected
    QList<OutgoingItem> items;
};

// The message as UTF-8, segments ended by a carriage return.
QByteArray buildResultMessage(const ResultMessage &message);

// The HL7 administrative sex of a stored sex text: M, F, O (another text) or U (none).
QString administrativeSex(const QString &stored);
// The abnormal flag of an item: HH and LL beyond a critical bound, H above, L below its range, N otherwise.
QString abnormalFlag(const QString &storedFlag);
// The analysis time in HL7 form; empty when the stored text is no time.
QString analysisTime(const QString &stored);

} // namespace cbc::hl7

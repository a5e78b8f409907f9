/*
 * Builds an HL7 v2.5.1 ORU^R01 result message as UTF-8 text. It holds an MSH header, a PID for the
 * patient, a PV1 for the visit, one OBR for the CBC panel and one OBX for each item, in the order
 * given. All free text passes through escaped, and trailing empty fields and components are
 * trimmed. A parameter found in the LOINC table is sent with both its LOINC code and its local
 * code; any other parameter goes with its local code only. The OBR and every OBX share the
 * analysis time.
 */
#include "hl7/resultmessage.h"

#include "hl7/hl7text.h"
#include "hl7/loinccodes.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace cbc::hl7 {

namespace {

// A field of several components, each escaped; trailing empty components dropped.
QString components(QStringList parts)
{
    // Escaping happens before the join, so a ^ inside a part cannot split it. For example,
    // {"10*9/L","10*9/L","UCUM"} gives "10*9/L^10*9/L^UCUM", and {"a","",""} gives "a".
    for (QString &part : parts)
        part = escaped(part);
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts.join(u'^');
}

QString segment(const QString &name, const QStringList &fields)
{
    QStringList all{name};
    all << fields;
    // The name is never dropped, so a segment whose fields are all empty is just its name and a
    // carriage return.
    while (all.size() > 1 && all.last().isEmpty())
        all.removeLast();
    return all.join(u'|') + u'\r';
}

bool isNumber(const QString &value)
{
    bool ok = false;
    // A value such as " 5.2 " counts as a number, and its trimmed form is what goes into OBX-5.
    value.trimmed().toDouble(&ok);
    return ok;
}

QString observationSegment(int index, const OutgoingItem &item, const QString &observedAt)
{
    const std::optional<ParameterCoding> coding = codingOf(item.code);
    const QString local = item.code.trimmed();
    // The coding system 99CBC marks the local code. With a LOINC entry, the local code goes into
    // the alternate identifier components.
    const QString identifier = coding ? components({coding->loinc, coding->loincName, u"LN"_s, local, item.name, u"99CBC"_s})
                                      : components({local, item.name, u"99CBC"_s});
    // The table's unit wins, and ucumUnit converts the stored unit only for codes the table lacks.
    const QString unit = coding ? coding->ucumUnit : ucumUnit(item.unit);
    const bool numeric = isNumber(item.value);
    // OBX-2 is NM for a numeric value and ST otherwise. OBX-11 is C for a corrected item and F
    // otherwise. OBX-14 carries the analysis time.
    return segment(u"OBX"_s, {QString::number(index), numeric ? u"NM"_s : u"ST"_s, identifier, QString(),
                              escaped(numeric ? item.value.trimmed() : item.value), components({unit, unit, u"UCUM"_s}),
                              escaped(item.range.trimmed()), abnormalFlag(item.flag), QString(), QString(),
                              item.corrected ? u"C"_s : u"F"_s, QString(), QString(), observedAt});
}

} // namespace

QString administrativeSex(const QString &stored)
{
    const QString sex = stored.trimmed();
    // No stored sex gives U. 男 or M gives M, and 女 or F gives F, with the Latin letters matched in
    // any case.
    if (sex.isEmpty())
        return u"U"_s;
    if (sex == u"男"_s || sex.compare(u"M"_s, Qt::CaseInsensitive) == 0)
        return u"M"_s;
    if (sex == u"女"_s || sex.compare(u"F"_s, Qt::CaseInsensitive) == 0)
        return u"F"_s;
    return u"O"_s;
}

QString abnormalFlag(const QString &storedFlag)
{
    const QString flag = storedFlag.trimmed();
    // Double arrows are checked before single ones. Anything that does not match exactly,
    // including an empty flag, is N.
    if (flag == u"↑↑"_s)
        return u"HH"_s;
    if (flag == u"↓↓"_s)
        return u"LL"_s;
    if (flag == u"↑"_s)
        return u"H"_s;
    if (flag == u"↓"_s)
        return u"L"_s;
    return u"N"_s;
}

QString analysisTime(const QString &stored)
{
    const QString text = stored.trimmed();
    // Formats with a time are tried first, in order, and give the full timestamp. A date alone
    // gives only yyyyMMdd. Anything else gives an empty string, which leaves OBR-7 and every
    // OBX-14 empty.
    for (const QString &format : {u"yyyy-MM-dd HH:mm:ss"_s, u"yyyy-MM-dd HH:mm"_s, u"yyyy/MM/dd HH:mm:ss"_s,
                                  u"yyyy/M/d H:mm:ss"_s, u"yyyy-M-d H:mm:ss"_s, u"yyyy/M/d H:mm"_s})
        if (const QDateTime time = QDateTime::fromString(text, format); time.isValid())
            return timestamp(time);
    for (const QString &format : {u"yyyy-MM-dd"_s, u"yyyy/MM/dd"_s, u"yyyy/M/d"_s, u"yyyy-M-d"_s})
        if (const QDate day = QDate::fromString(text, format); day.isValid())
            return day.toString(u"yyyyMMdd"_s);
    return {};
}

QByteArray buildResultMessage(const ResultMessage &message)
{
    const QString status = message.correction ? u"C"_s : u"F"_s;
    const QString observedAt = analysisTime(message.analysedAt);
    QString text;
    // In the MSH below, MSH-3 is cbcdesk, MSH-4 the hospital, MSH-7 the creation time, MSH-9 the
    // message type and MSH-10 the control id. MSH-15 AL asks for an accept acknowledgement always,
    // and MSH-16 NE for an application acknowledgement never.
    text.reserve(4096);
    // MSH-1 is the field separator itself, so the list starts at MSH-2.
    text += segment(u"MSH"_s, {u"^~\\&"_s, u"cbcdesk"_s, escaped(message.hospital), QString(), QString(),
                               timestamp(message.createdAt), QString(), u"ORU^R01^ORU_R01"_s,
                               escaped(message.controlId), u"P"_s, u"2.5.1"_s, QString(), QString(), u"AL"_s,
                               u"NE"_s, u"CHN"_s, u"UNICODE UTF-8"_s});
    // PID-3 carries the case number as a medical record number (MR) assigned by the hospital,
    // PID-5 the name and PID-8 the sex.
    text += segment(u"PID"_s, {u"1"_s, QString(), components({message.caseNumber, QString(), QString(), message.hospital, u"MR"_s}),
                               QString(), escaped(message.patientName), QString(), QString(),
                               administrativeSex(message.sex)});
    // PV1-2 is patient class U. PV1-3 holds the department as point of care and the bed in its
    // third component. PV1-7 has the doctor in its second component.
    text += segment(u"PV1"_s, {u"1"_s, u"U"_s, components({message.department, QString(), message.bed}), QString(),
                               QString(), QString(), components({QString(), message.doctor})});
    QStringList order{u"1"_s, QString(), escaped(message.sampleId),
                      components({u"58410-2"_s, u"CBC panel - Blood by Automated count"_s, u"LN"_s}), QString(),
                      QString(), observedAt};
    // Padding to 24 entries reaches OBR-24, so OBR-22 sits at index 21 and the appended status
    // lands at OBR-25.
    while (order.size() < 24)
        order << QString();
    order[21] = timestamp(message.createdAt); // OBR-22: when this status was reported
    order << status;                          // OBR-25
    text += segment(u"OBR"_s, order);
    int index = 0;
    // OBX set ids count from 1, in item order.
    for (const OutgoingItem &item : message.items)
        text += observationSegment(++index, item, observedAt);
    return text.toUtf8();
}

} // namespace cbc::hl7

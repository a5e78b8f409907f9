/*
 * Maps the analyzer's parameter codes to LOINC codes, LOINC names and UCUM units through a fixed
 * table. It also turns stored unit texts into UCUM for parameters outside that table. The table is
 * built once, on first use, and is looked up by trimmed, upper-cased code.
 */
#include "hl7/loinccodes.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace cbc::hl7 {

namespace {

// The analyzer's parameters as a laboratory system knows them ("by automated count" throughout).
// GRA is the analyzer's neutrophil group.
const QHash<QString, ParameterCoding> &codings()
{
    // As a function-local static, it is initialised once, on the first call, and every lookup then
    // shares it. Its keys are upper case, to match the upper-casing in codingOf.
    static const QHash<QString, ParameterCoding> table{
        {u"WBC"_s, {u"6690-2"_s, u"Leukocytes [#/volume] in Blood by Automated count"_s, u"10*9/L"_s}},
        {u"LYM#"_s, {u"731-0"_s, u"Lymphocytes [#/volume] in Blood by Automated count"_s, u"10*9/L"_s}},
        {u"MON#"_s, {u"742-7"_s, u"Monocytes [#/volume] in Blood by Automated count"_s, u"10*9/L"_s}},
        {u"GRA#"_s, {u"751-8"_s, u"Neutrophils [#/volume] in Blood by Automated count"_s, u"10*9/L"_s}},
        {u"LYM%"_s, {u"736-9"_s, u"Lymphocytes/100 leukocytes in Blood by Automated count"_s, u"%"_s}},
        {u"MON%"_s, {u"5905-5"_s, u"Monocytes/100 leukocytes in Blood by Automated count"_s, u"%"_s}},
        {u"GRA%"_s, {u"770-8"_s, u"Neutrophils/100 leukocytes in Blood by Automated count"_s, u"%"_s}},
        {u"HGB"_s, {u"718-7"_s, u"Hemoglobin [Mass/volume] in Blood"_s, u"g/L"_s}},
        {u"MCH"_s, {u"785-6"_s, u"MCH [Entitic mass] by Automated count"_s, u"pg"_s}},
        {u"MCHC"_s, {u"786-4"_s, u"MCHC [Mass/volume] by Automated count"_s, u"g/L"_s}},
        {u"RBC"_s, {u"789-8"_s, u"Erythrocytes [#/volume] in Blood by Automated count"_s, u"10*12/L"_s}},
        {u"HCT"_s, {u"4544-3"_s, u"Hematocrit [Volume Fraction] of Blood by Automated count"_s, u"%"_s}},
        {u"MCV"_s, {u"787-2"_s, u"MCV [Entitic volume] by Automated count"_s, u"fL"_s}},
        {u"RDWSD"_s, {u"21000-5"_s, u"Erythrocyte distribution width [Entitic volume] by Automated count"_s, u"fL"_s}},
        {u"RDWCV"_s, {u"788-0"_s, u"Erythrocyte distribution width [Ratio] by Automated count"_s, u"%"_s}},
        {u"PLT"_s, {u"777-3"_s, u"Platelets [#/volume] in Blood by Automated count"_s, u"10*9/L"_s}},
        {u"PCT"_s, {u"51637-7"_s, u"Plateletcrit [Volume Fraction] in Blood by Automated count"_s, u"%"_s}},
        {u"MPV"_s, {u"32623-1"_s, u"Platelet mean volume [Entitic volume] in Blood by Automated count"_s, u"fL"_s}},
        {u"PDW"_s, {u"32207-3"_s, u"Platelet distribution width [Entitic volume] in Blood by Automated count"_s, u"fL"_s}},
        {u"P-LCR"_s, {u"48386-7"_s, u"Platelets Large/Platelets in Blood by Automated count"_s, u"%"_s}},
    };
    return table;
}

} // namespace

std::optional<ParameterCoding> codingOf(const QString &code)
{
    // The lookup ignores case and surrounding blanks: " wbc " and "Wbc" both find the WBC entry,
    // and "lym#" finds LYM#.
    const auto found = codings().constFind(code.trimmed().toUpper());
    if (found == codings().cend())
        return std::nullopt;
    // Returns a copy of the table entry.
    return *found;
}

QString ucumUnit(const QString &stored)
{
    // For example, " x10^9/L" trims to "x10^9/L", then loses its leading x to give "10^9/L", and
    // the caret becomes "*", giving "10*9/L".
    QString unit = stored.trimmed();
    // Only a single leading x, in either case, is dropped, so a unit such as "g/L" stays as it is.
    if (unit.startsWith(u"x"_s, Qt::CaseInsensitive))
        unit.remove(0, 1);
    unit.replace(u"^"_s, u"*"_s);
    return unit;
}

} // namespace cbc::hl7

#pragma once

#include <QString>
#include <optional>

namespace cbc::hl7 {

// How the receiving system knows a parameter: its LOINC code and name, and its unit in UCUM.
struct ParameterCoding
{
    QString loinc;
    QString loincName;
    QString ucumUnit;
};

// The coding of one of the analyzer's 20 parameters by its code (blanks around it ignored); none for
// a code the catalogue does not hold.
std::optional<ParameterCoding> codingOf(const QString &code);

// A stored unit text in UCUM (" x10^9/L" is "10*9/L"); a unit the table does not know as it stands.
QString ucumUnit(const QString &stored);

} // namespace cbc::hl7

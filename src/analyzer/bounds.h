#pragma once

#include "analyzer/catalogue.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <utility>

namespace cbc {

// One row of the reference-range table as text: the lower bound (vv) and the upper bound (max).
using BoundRow = std::pair<QString, QString>;

// One row of the reference-range table with the parameter it is for: its code (bioati) and its bounds.
struct ParameterBound
{
    QString code;
    QString lower;
    QString upper;
};

// The row of `rows` that holds the bounds of parameter `code`: codes are compared without surrounding
// blanks and without regard to case ("P-LCR " is stored with a blank); when a code appears twice the
// first row counts. None when no row carries the code.
std::optional<ParameterBound> findBound(const QList<ParameterBound> &rows, const QString &code);

// The 40 bound texts, a lower and an upper one per catalogue position. They stay texts: a value is
// converted only when it is flagged, so a bound that is not a number simply flags nothing.
class ReferenceBounds
{
public:
    // Before the first load every bound holds its own name (WBC_min ...), the RBC pair "Label31" and
    // "Label32": texts that are not numbers.
    ReferenceBounds();

    // Row k of the table gives the bounds of catalogue position k; rows past the 20th are ignored, and
    // positions without a row keep what they held.
    void load(const QList<BoundRow> &rows);
    // Each catalogue position takes the bounds of the row that carries its code (findBound), whatever
    // the rows' order. A position whose code has no row keeps what it held, as in load().
    void loadByCode(const QList<ParameterBound> &rows);

    const QString &lower(int index) const { return m_lower.at(size_t(index)); }
    const QString &upper(int index) const { return m_upper.at(size_t(index)); }

private:
    std::array<QString, kCatalogueSize> m_lower;
    std::array<QString, kCatalogueSize> m_upper;
};

} // namespace cbc

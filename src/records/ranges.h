#pragma once

#include "analyzer/bounds.h"

#include <QList>
#include <optional>

namespace cbc {

class Database;

// The reference-range table, read by parameter code. Every call throws cbc::Error with the
// database's text.
class RangeRepository
{
public:
    explicit RangeRepository(Database &db);

    // Every row with its code and bound texts, in stored order.
    QList<ParameterBound> bounds() const;
    // The bounds of one parameter code (see findBound); none when no row carries it.
    std::optional<ParameterBound> boundOf(const QString &code) const;

private:
    Database &m_db;
};

} // namespace cbc

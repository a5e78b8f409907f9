#pragma once

#include "records/changehistory.h"

#include <QDialog>

class QTableView;

namespace cbc {

// "修改记录": who changed what and when, oldest first.
class HistoryDialog : public QDialog
{
    Q_OBJECT

public:
    HistoryDialog(const QString &heading, QList<HistoryEntry> entries, QWidget *parent = nullptr);

    QTableView *table() const { return m_table; }

private:
    QTableView *m_table;
};

} // namespace cbc

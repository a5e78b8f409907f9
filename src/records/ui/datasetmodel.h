#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QHash>
#include <QString>
#include <functional>

namespace cbc {

class Dataset;

struct GridColumn
{
    GridColumn(QString title, QString field, int width = 0, QColor background = {}, bool showsFlag = false)
        : title(std::move(title)), field(std::move(field)), width(width), background(background), showsFlag(showsFlag)
    {
    }

    QString title;
    QString field;
    int width;          // 0: fits its content
    QColor background;  // invalid: the grid's own
    bool showsFlag;     // drawn red for "↑" and blue for "↓" in the row's flag field
    QString whenEmpty;  // shown when the field holds nothing
    bool markWhenNoted = false; // a noted cell (a corrected value) shows " *" after its text
    QHash<QString, QString> shownAs; // stored texts shown as words ("1" -> what it means)
};

// A read-only table model over a dataset's rows, for the lists of the main window.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    DatasetModel(Dataset &dataset, QList<GridColumn> columns, QObject *parent = nullptr);

    Dataset &dataset() { return m_dataset; }
    const QList<GridColumn> &columns() const { return m_columns; }
    // The field whose "↑" or "↓" colours the columns that show the flag; a critical "↑↑" or "↓↓" draws
    // red on a light red row.
    void setFlagField(const QString &field) { m_flagField = field; }
    // Rows whose `field` holds `text` are drawn on light red, as a row that must not be missed.
    void setAlert(const QString &field, const QString &text)
    {
        m_alertField = field;
        m_alertText = text;
    }
    // A note on a cell marks it and shows as its tooltip; empty: no mark.
    using CellNotes = std::function<QString(int row, const QString &field)>;
    void setCellNotes(CellNotes notes) { m_notes = std::move(notes); }

    // Rows are read as the list scrolls, as Qt's own SQL models do.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void fetchFailed(const QString &text);

private:
    void refreshRow(int row);
    void locateSoon();
    QVariant flagColour(int row) const;
    bool holdsCriticalFlag(int row) const;
    bool isAlertRow(int row) const;

    Dataset &m_dataset;
    QList<GridColumn> m_columns;
    QString m_flagField;
    QString m_alertField;
    QString m_alertText;
    CellNotes m_notes;
    bool m_locatePending = false;
};

} // namespace cbc

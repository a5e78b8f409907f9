#pragma once

#include <QFontMetrics>
#include <QStyle>
#include <QTableView>

// Whether a list shows the text of every cell of a column whole, as its delegate lays the text out:
// the text's width plus the cell's margins on both sides.
inline bool showsColumnWhole(const QTableView *grid, int column)
{
    const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    const QFontMetrics metrics(grid->font());
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const QString text = grid->model()->index(row, column).data().toString();
        if (metrics.horizontalAdvance(text) + margins > grid->columnWidth(column))
            return false;
    }
    return true;
}

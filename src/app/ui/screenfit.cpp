/*
 * Keeps controls whole on small screens. Widgets ask for minimum sizes derived from what they
 * hold, and the scroll area around the window content scrolls once those minimums exceed the
 * window. keepRowsInView connects to the grid's model, so the model must be set before it is
 * called.
 */
#include "app/ui/screenfit.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollArea>
#include <QTableView>

namespace cbc {

QScrollArea *scrollWhenSmall(QWidget *content, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("windowScroller"));
    area->setFrameShape(QFrame::NoFrame);
    // Resizable, so the content fills the area when there is room and only its minimum size forces
    // scrolling.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setWidget(content);
    return area;
}

void keepChildrenWhole(QWidget &panel)
{
    constexpr int kEdge = 8;
    const QRect taken = panel.childrenRect();
    // The right edge of childrenRect plus one is the width taken. For example, children ending at
    // x = 391 ask for 400 wide with the 8-pixel margin.
    panel.setMinimumWidth(taken.right() + 1 + kEdge);
    // The height only ever grows here, and it gets no margin.
    if (panel.minimumHeight() < taken.bottom() + 1)
        panel.setMinimumHeight(taken.bottom() + 1);
}

namespace {

int rowsHeight(const QTableView &grid, int rows)
{
    // Rows sized to their contents, a long name on two lines; rows not there yet count as one line.
    const int oneLine = std::max(grid.verticalHeader()->minimumSectionSize(), QFontMetrics(grid.font()).height() + 6);
    // Without a model, every row counts as one line.
    const int present = grid.model() ? std::min(rows, grid.model()->rowCount()) : 0;
    // For example, with rows = 5, three present rows and a oneLine of 20, this starts at 40, and
    // the three real row heights are then added.
    int height = (rows - present) * oneLine;
    for (int row = 0; row < present; ++row)
        height += grid.rowHeight(row);
    return height;
}

} // namespace

void keepRowsInView(QTableView &grid, int rows)
{
    const auto update = [&grid, rows] {
        // The minimum is the header, the rows, and the frame at the top and the bottom.
        grid.setMinimumHeight(grid.horizontalHeader()->sizeHint().height() + rowsHeight(grid, rows) + 2 * grid.frameWidth());
    };
    update();
    // Recomputed when a row's height or the row count changes; the connections are owned by the
    // grid.
    QObject::connect(grid.verticalHeader(), &QHeaderView::sectionResized, &grid, update);
    QObject::connect(grid.model(), &QAbstractItemModel::modelReset, &grid, update);
    QObject::connect(grid.model(), &QAbstractItemModel::rowsInserted, &grid, update);
    QObject::connect(grid.model(), &QAbstractItemModel::rowsRemoved, &grid, update);
}

} // namespace cbc

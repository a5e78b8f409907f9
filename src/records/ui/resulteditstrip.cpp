/*
 * Builds a fixed-height panel holding a save button and two line edits bound to fields of the
 * result-items dataset, each with a caption just above it; every widget sits at an absolute
 * position rather than in a layout.
 */
#include "records/ui/resulteditstrip.h"

#include "db/tables.h"
#include "records/ui/fieldbinding.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace cbc {

namespace ResultItem = tables::ResultItem;

namespace {

QLineEdit *boxWithTitleAbove(QWidget *parent, Dataset &dataset, const QString &field, const QString &title,
                             const QRect &geometry)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(field);
    box->setGeometry(geometry);
    new FieldBinding(dataset, field, box);
    auto *label = new QLabel(title, parent);
    // The label is sized to its text first so its height is known; a 16-pixel-high label over a
    // box at y 46 then lands at y 28, leaving 2 pixels between them.
    label->adjustSize();
    label->move(geometry.x(), geometry.y() - label->height() - 2);
    return box;
}

} // namespace

ResultEditStrip::ResultEditStrip(Dataset &resultItems, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(u"Panel4"_s);
    setFixedHeight(99);
    setFrameShape(QFrame::StyledPanel);
    itemNameBox = boxWithTitleAbove(this, resultItems, ResultItem::name, u"项目名"_s, {83, 46, 121, 23});
    valueBox = boxWithTitleAbove(this, resultItems, ResultItem::value, u"结果"_s, {229, 46, 121, 23});
    saveButton = new QPushButton(u"保存"_s, this);
    saveButton->setObjectName(u"Button14"_s);
    saveButton->setGeometry(392, 48, 75, 25);
}

} // namespace cbc

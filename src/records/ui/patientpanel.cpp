/*
 * Lays out the fixed-height patient band with absolute positions. Each line edit or editable combo
 * is bound through FieldBinding to one field of the case-record dataset and gets a caption, placed
 * either at a given point or just left of the box. The date picker is not bound; its dateChanged
 * is passed on as the dateChosen signal. The constructor ends by chaining the tab order through
 * the boxes in their listed order.
 */
#include "records/ui/patientpanel.h"

#include "db/tables.h"
#include "common/dayformat.h"
#include "records/ui/fieldbinding.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace cbc {

namespace CaseRecord = tables::CaseRecord;

PatientPanel::PatientPanel(Dataset &caseRecords, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(u"Panel1"_s);
    // The child geometries below are fixed coordinates that assume this 80-pixel height; the bevel
    // frame alone reaches x 1313.
    setFixedHeight(80);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(176, 182, 230));
    setPalette(colours);

    picture = new QLabel(this);
    picture->setObjectName(u"Image1"_s);
    picture->setGeometry(8, 5, 133, 69);
    auto *frame = new QFrame(this); // Bevel3
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(173, 4, 1140, 75);

    // The same four entries serve both the department box and the sample-type box.
    const QStringList departments{u"内科"_s, u"外科"_s, u"妇科"_s, u"儿科"_s};
    nameBox = boundEdit(caseRecords, CaseRecord::name, {230, 12, 91, 23});
    labelLeftOf(u"姓名"_s, nameBox);
    sexBox = boundCombo(caseRecords, CaseRecord::sex, {368, 12, 57, 25}, {u"男"_s, u"女"_s, u"其它"_s});
    labelAt(u"性别 "_s, {327, 15});
    ageBox = boundEdit(caseRecords, CaseRecord::age, {477, 12, 60, 23});
    labelLeftOf(u"年龄"_s, ageBox);
    labelAt(u"岁"_s, {543, 15});
    dateBox = boundEdit(caseRecords, CaseRecord::date, {669, 8, 100, 23});
    labelLeftOf(u"检查日期"_s, dateBox);
    // The placeholder shows the short date format that the typed date is expected in.
    dateBox->setPlaceholderText(shortDateFormat());
    datePicker = new QDateEdit(this);
    datePicker->setObjectName(u"DateTimePicker1"_s);
    datePicker->setGeometry(775, 8, 105, 25);
    // The picker always shows year-month-day, whatever short format the date box uses.
    datePicker->setDisplayFormat(u"yyyy-MM-dd"_s);
    datePicker->setCalendarPopup(true);
    connect(datePicker, &QDateEdit::dateChanged, this, &PatientPanel::dateChosen);

    departmentBox = boundCombo(caseRecords, CaseRecord::department, {224, 49, 119, 25}, departments);
    labelAt(u"科室"_s, {189, 52});
    doctorBox = boundCombo(caseRecords, CaseRecord::doctor, {392, 49, 119, 25},
                           {u"张三"_s, u"李四"_s, u"王五"_s, QString()});
    labelAt(u"医生"_s, {354, 52});
    bedBox = boundEdit(caseRecords, CaseRecord::bed, {568, 49, 97, 23});
    labelLeftOf(u"床号"_s, bedBox);
    testNumberBox = boundEdit(caseRecords, CaseRecord::testNumber, {728, 49, 97, 23});
    labelLeftOf(u"检验号"_s, testNumberBox);
    caseNumberBox = boundEdit(caseRecords, CaseRecord::caseNumber, {888, 49, 105, 23});
    labelLeftOf(u"病历号"_s, caseNumberBox);
    sampleTypeBox = boundCombo(caseRecords, CaseRecord::sampleType, {1077, 49, 127, 25}, departments);
    labelAt(u"样本类型"_s, {1007, 57});

    // The keyboard goes through the boxes as they stand, row by row.
    const QList<QWidget *> order{nameBox,       sexBox,    ageBox, dateBox,       datePicker,    departmentBox,
                                 doctorBox,     bedBox,    testNumberBox, caseNumberBox, sampleTypeBox};
    // Each call links one box to the next: eleven boxes give ten calls.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

QLineEdit *PatientPanel::boundEdit(Dataset &dataset, const QString &field, const QRect &geometry)
{
    auto *edit = new QLineEdit(this);
    // The object name is the field name, so a box can be found by its field.
    edit->setObjectName(field);
    edit->setGeometry(geometry);
    new FieldBinding(dataset, field, edit);
    return edit;
}

QComboBox *PatientPanel::boundCombo(Dataset &dataset, const QString &field, const QRect &geometry,
                                    const QStringList &entries)
{
    auto *combo = new QComboBox(this);
    combo->setObjectName(field);
    // Editable, so values outside the entries can be typed; NoInsert keeps typed values out of the
    // drop-down list.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(entries);
    combo->setGeometry(geometry);
    new FieldBinding(dataset, field, combo);
    return combo;
}

void PatientPanel::labelAt(const QString &caption, const QPoint &position)
{
    auto *label = new QLabel(caption, this);
    label->adjustSize();
    label->move(position);
}

void PatientPanel::labelLeftOf(const QString &caption, const QWidget *box)
{
    auto *label = new QLabel(caption, this);
    label->adjustSize();
    // Places the caption 4 pixels left of the box, centred vertically by integer halving. A
    // 23-pixel box at y 12 with a 17-pixel label puts the label at y 15.
    label->move(box->x() - label->width() - 4, box->y() + (box->height() - label->height()) / 2);
}

} // namespace cbc

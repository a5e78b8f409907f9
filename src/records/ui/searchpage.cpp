/*
 * Lays out the case-record search page: a 217-pixel-high control area with a date range, seven
 * tick-and-box filters and a search button at absolute positions, above a grid of case records.
 * search() reads the controls into a CaseSearch and takes a filter's text only while its tick is
 * set; setRange sets both pickers. The filter helpers hand back each new checkbox through a
 * reference parameter, so the constructor gets a tick and its box from one call.
 */
#include "records/ui/searchpage.h"

#include "db/tables.h"
#include "records/ui/datasetgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace cbc {

namespace CaseRecord = tables::CaseRecord;

namespace {

// Zero-based index into the grid's column list below, where the ninth entry is the date; it must
// move with that list.
constexpr int kDateColumn = 8; // 检查日期 of the case-record list

QDateEdit *datePicker(QWidget *parent, const QString &name, const QPoint &at)
{
    auto *picker = new QDateEdit(parent);
    picker->setObjectName(name);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(u"yyyy-MM-dd"_s);
    picker->setGeometry(at.x(), at.y(), 105, 29);
    return picker;
}

// Gives the text whenever the tick is set, even an empty one, and nullopt whenever it is not,
// whatever the box holds.
std::optional<QString> ticked(const QCheckBox *tick, const QString &text)
{
    if (!tick->isChecked())
        return std::nullopt;
    return text;
}

} // namespace

SearchPage::SearchPage(Dataset &caseRecords, QWidget *parent)
    : QWidget(parent)
    , m_controls(new QWidget(this))
{
    setObjectName(u"TabSheet2"_s);
    m_controls->setFixedHeight(217);
    auto *label = new QLabel(u"检查日期"_s, m_controls); // Label7
    label->move(16, 22);
    fromPicker = datePicker(m_controls, u"DateTimePicker2"_s, {74, 14});
    auto *dash = new QFrame(m_controls); // Bevel1
    dash->setFrameShape(QFrame::HLine);
    dash->setGeometry(185, 24, 32, 8);
    toPicker = datePicker(m_controls, u"DateTimePicker3"_s, {231, 14});
    searchButton = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), u"查询"_s, m_controls);
    searchButton->setObjectName(u"Button1"_s);
    searchButton->setGeometry(366, 0, 123, 43);
    searchButton->setDefault(true);
    auto *filters = new QFrame(m_controls); // Bevel2
    filters->setFrameShape(QFrame::Box);
    filters->setFrameShadow(QFrame::Sunken);
    filters->setGeometry(16, 49, 689, 160);

    // Each call assigns the tick field through its reference argument before returning the box, so
    // every tick is set before the tab order below reads it.
    nameBox = filterEdit(nameTick, u"姓名"_s, {32, 57}, {88, 56, 121, 25});
    departmentBox = filterCombo(departmentTick, u"科室"_s, {32, 97}, {88, 96, 114, 25});
    doctorBox = filterCombo(doctorTick, u"医生"_s, {32, 137}, {88, 136, 114, 25});
    bedBox = filterEdit(bedTick, u"床号"_s, {32, 177}, {88, 176, 114, 25});
    testNumberBox = filterEdit(testNumberTick, u"检验号"_s, {240, 59}, {318, 56, 121, 25});
    caseNumberBox = filterEdit(caseNumberTick, u"病历号"_s, {240, 97}, {318, 96, 121, 25});
    sampleTypeBox = filterCombo(sampleTypeTick, u"样本类型"_s, {240, 137}, {318, 136, 121, 25});

    // The keyboard goes down the first column of filters, then the second, then to 查询.
    const QList<QWidget *> order{fromPicker,     toPicker,     nameTick,       nameBox,        departmentTick,
                                 departmentBox,  doctorTick,   doctorBox,      bedTick,        bedBox,
                                 testNumberTick, testNumberBox, caseNumberTick, caseNumberBox, sampleTypeTick,
                                 sampleTypeBox,  searchButton};
    // Links each widget to the next: 17 widgets make 16 links, and starting at 1 keeps i - 1 in
    // range.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    const std::pair<QWidget *, const char16_t *> names[]{
        {nameBox, u"Edit1"},         {departmentBox, u"ComboBox1"}, {doctorBox, u"ComboBox2"}, {bedBox, u"Edit4"},
        {testNumberBox, u"Edit2"},   {caseNumberBox, u"Edit3"},     {sampleTypeBox, u"ComboBox3"}};
    for (const auto &[box, name] : names)
        box->setObjectName(QString::fromUtf16(name));
    // Enter in a filter box searches, as it does on 查询.
    for (QLineEdit *box : {nameBox, bedBox, testNumberBox, caseNumberBox, departmentBox->lineEdit(), doctorBox->lineEdit(),
                           sampleTypeBox->lineEdit()})
        connect(box, &QLineEdit::returnPressed, searchButton, &QPushButton::click);
    // The filters keep their room on a narrow screen: the page scrolls rather than cutting them off.
    m_controls->setMinimumWidth(filters->geometry().right() + 1 + 16);

    caseRecordList = new DatasetGrid(caseRecords,
                                     {{u"检验号"_s, CaseRecord::testNumber, 66}, {u"病历号"_s, CaseRecord::caseNumber, 66},
                                      {u"姓名"_s, CaseRecord::name, 66}, {u"性别"_s, CaseRecord::sex, 66},
                                      {u"年龄"_s, CaseRecord::age, 66}, {u"床号"_s, CaseRecord::bed, 66},
                                      {u"科室"_s, CaseRecord::department, 66}, {u"医生"_s, CaseRecord::doctor, 66},
                                      {u"检查日期"_s, CaseRecord::date, 66}, {u"样本类型"_s, CaseRecord::sampleType, 66}},
                                     this);
    caseRecordList->setObjectName(u"DBGrid3"_s);
    // Every column is 66 pixels wide; only the date column grows when a date in the short format
    // ("2026/12/28") needs more, as cut off it shows only year and month.
    caseRecordList->horizontalHeader()->setMinimumSectionSize(66);
    // The date section fits its contents but never drops below the 66-pixel minimum set above.
    caseRecordList->horizontalHeader()->setSectionResizeMode(kDateColumn, QHeaderView::ResizeToContents);

    // The controls keep their fixed height and a minimum width of 721 (the filter frame ends at x
    // 704, plus 1 and a 16-pixel margin); the grid gets stretch 1 and takes all remaining height.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_controls);
    layout->addWidget(caseRecordList, 1);
}

QCheckBox *SearchPage::filterTick(const QString &caption, const QPoint &at)
{
    // The checkbox is sized to its caption before it is moved, as a widget placed outside a layout
    // keeps whatever size it has.
    auto *tick = new QCheckBox(caption, m_controls);
    tick->adjustSize();
    tick->move(at);
    return tick;
}

// Both widgets are children of m_controls, so m_controls must exist before this is called, which
// the constructor's initializer list ensures.
QLineEdit *SearchPage::filterEdit(QCheckBox *&tick, const QString &caption, const QPoint &tickAt, const QRect &box)
{
    tick = filterTick(caption, tickAt);
    auto *edit = new QLineEdit(m_controls);
    edit->setGeometry(box);
    return edit;
}

QComboBox *SearchPage::filterCombo(QCheckBox *&tick, const QString &caption, const QPoint &tickAt, const QRect &box)
{
    tick = filterTick(caption, tickAt);
    auto *combo = new QComboBox(m_controls);
    // Editable so the operator can type a value that is not in the list; NoInsert keeps typed text
    // out of the items, and being editable is what gives the combo the lineEdit() the constructor
    // connects Enter to.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setGeometry(box);
    return combo;
}

// The date range is always copied; the combos give currentText, which for an editable combo is the
// typed text.
CaseSearch SearchPage::search() const
{
    CaseSearch search;
    search.from = fromPicker->date();
    search.to = toPicker->date();
    search.name = ticked(nameTick, nameBox->text());
    search.department = ticked(departmentTick, departmentBox->currentText());
    search.testNumber = ticked(testNumberTick, testNumberBox->text());
    search.caseNumber = ticked(caseNumberTick, caseNumberBox->text());
    search.sampleType = ticked(sampleTypeTick, sampleTypeBox->currentText());
    search.doctor = ticked(doctorTick, doctorBox->currentText());
    search.bed = ticked(bedTick, bedBox->text());
    return search;
}

void SearchPage::setRange(const QDate &from, const QDate &to)
{
    fromPicker->setDate(from);
    toPicker->setDate(to);
}

} // namespace cbc

#include "records/ui/searchpage.h"

#include "records/ui/datasetgrid.h"

#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

QDateEdit *datePicker(QWidget *parent)
{
    auto *picker = new QDateEdit(parent);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(u"yyyy-MM-dd"_s);
    picker->setFixedSize(105, 29);
    return picker;
}

} // namespace

SearchPage::SearchPage(Dataset &caseRecords, QWidget *parent)
    : QWidget(parent)
{
    auto *controls = new QWidget(this);
    controls->setFixedHeight(60);
    auto *label = new QLabel(u"检查日期"_s, controls);
    label->move(16, 22);
    fromDate = datePicker(controls);
    fromDate->move(74, 14);
    auto *dash = new QFrame(controls);
    dash->setFrameShape(QFrame::HLine);
    dash->setGeometry(185, 24, 32, 8);
    toDate = datePicker(controls);
    toDate->move(231, 14);
    searchButton = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), u"查询"_s, controls);
    searchButton->setGeometry(366, 8, 123, 43);

    caseRecordGrid = new DatasetGrid(caseRecords,
                              {{u"检验号"_s, u"PatientID"_s, 66}, {u"病历号"_s, u"blh"_s, 66},
                               {u"姓名"_s, u"name"_s, 66}, {u"性别"_s, u"sex"_s, 66},
                               {u"年龄"_s, u"age"_s, 66}, {u"床号"_s, u"chaoshenghao"_s, 66},
                               {u"科室"_s, u"keshi"_s, 66}, {u"医生"_s, u"jianchayisheng"_s, 66},
                               {u"检查日期"_s, u"date"_s, 80}, {u"样本类型"_s, u"yongyao"_s, 66}},
                              this);
    caseRecordGrid->setObjectName(u"DBGrid3"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controls);
    layout->addWidget(caseRecordGrid, 1);
}

CaseSearch SearchPage::search() const
{
    CaseSearch search;
    search.from = fromDate->date();
    search.to = toDate->date();
    return search;
}

void SearchPage::setRange(const QDate &from, const QDate &to)
{
    fromDate->setDate(from);
    toDate->setDate(to);
}

} // namespace cbc

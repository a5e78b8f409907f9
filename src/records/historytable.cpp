#include "records/historytable.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace cbc {

namespace historytext {

namespace {

// The captions the screens give these fields; a field without one is shown by its column name.
const QHash<QString, QString> &fieldCaptions()
{
    static const QHash<QString, QString> captions{
        {u"x.no"_s, u"病历编号"_s},          {u"x.name"_s, u"姓名"_s},
        {u"x.sex"_s, u"性别"_s},             {u"x.age"_s, u"年龄"_s},
        {u"x.date"_s, u"检查日期"_s},        {u"x.keshi"_s, u"科室"_s},
        {u"x.jianchayisheng"_s, u"医生"_s},  {u"x.chaoshenghao"_s, u"床号"_s},
        {u"x.PatientID"_s, u"检验号"_s},     {u"x.blh"_s, u"病历号"_s},
        {u"x.yongyao"_s, u"样本类型"_s},     {u"shuju.id"_s, u"结果编号"_s},
        {u"shuju.hao"_s, u"病历编号"_s},     {u"shuju.id2"_s, u"ID"_s},
        {u"shuju.riqi"_s, u"日期"_s},        {u"shuju.name1"_s, u"项目"_s},
        {u"bl_suju.ID"_s, u"项目编号"_s},    {u"bl_suju.hao"_s, u"结果编号"_s},
        {u"bl_suju.name"_s, u"代码"_s},      {u"bl_suju.name1"_s, u"项目名"_s},
        {u"bl_suju.jiegou"_s, u"结果"_s},    {u"bl_suju.fx"_s, u"↑↓"_s},
        {u"bl_suju.danwei"_s, u"单位"_s},    {u"bl_suju.fanwei"_s, u"正常值参考范围"_s},
        {u"reportname.hospital"_s, u"医院名称"_s}, {u"reportname.reportname"_s, u"报告标题"_s},
        {u"reportname.icon"_s, u"图标"_s},   {u"reportname.coma1"_s, u"串口"_s},
        {u"mb.bioati"_s, u"项目"_s},         {u"mb.vv"_s, u"最小值"_s},
        {u"mb.max"_s, u"最大值"_s},
    };
    return captions;
}

QString changeName(ChangeKind change)
{
    switch (change) {
    case ChangeKind::Insert:
        return u"新建"_s;
    case ChangeKind::Delete:
        return u"删除"_s;
    case ChangeKind::Update:
        break;
    }
    return u"修改"_s;
}

} // namespace

QStringList columnTitles()
{
    return {u"时间"_s, u"用户"_s, u"操作"_s, u"对象"_s, u"字段"_s, u"原值"_s, u"新值"_s};
}

QString rowName(const QString &table, const QString &key)
{
    static const QHash<QString, QString> rowNames{{u"x"_s, u"病历"_s},     {u"shuju"_s, u"结果"_s},
                                                  {u"bl_suju"_s, u"结果项"_s}, {u"reportname"_s, u"设置"_s},
                                                  {u"mima"_s, u"用户"_s},  {u"mb"_s, u"参考范围"_s}};
    return u"%1 %2"_s.arg(rowNames.value(table, table), key);
}

QString fieldName(const QString &table, const QString &field)
{
    return fieldCaptions().value(table + u'.' + field, field);
}

// Control characters (histogram texts hold them) as their visible pictures, so a value stays on its line.
QString visible(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() < 0x20)
            c = QChar(0x2400 + c.unicode());
        else if (c.unicode() == 0x7f)
            c = QChar(0x2421);
    }
    return text;
}

QStringList lineOf(const HistoryEntry &entry)
{
    return {entry.time,       entry.user,    changeName(entry.change), rowName(entry.table, entry.rowKey),
            fieldName(entry.table, entry.field), visible(entry.oldText), visible(entry.newText)};
}

} // namespace historytext

HistoryTableModel::HistoryTableModel(QList<HistoryEntry> entries, QObject *parent)
    : QAbstractTableModel(parent)
{
    for (const HistoryEntry &entry : entries)
        m_lines.append(historytext::lineOf(entry));
}

int HistoryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

int HistoryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(historytext::columnTitles().size());
}

QVariant HistoryTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return m_lines.value(index.row()).value(index.column());
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return historytext::columnTitles().value(section);
}

} // namespace cbc

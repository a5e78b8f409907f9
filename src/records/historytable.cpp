/*
 * Turns change history entries into the seven text columns the operator reads: time, user, kind of
 * change, the row named by a table caption and its key, the field caption, and the old and new
 * values with control characters made visible. Captions come from fixed tables keyed by
 * "table.field", and a name with no caption falls back to its own name. HistoryTableModel formats
 * every entry once, when it is constructed, and then only serves the stored texts.
 */
#include "records/historytable.h"

#include "db/tables.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace cbc {

namespace historytext {

namespace {

QString qualified(const QString &table, const QString &field)
{
    // Keying by "table.field" lets a column name that several tables share carry a different
    // caption in each. The key of the case records reads 病历编号, and the key of the result items
    // reads 项目编号.
    return table + u'.' + field;
}

// The captions the screens give these fields; a field without one is shown by its column name.
const QHash<QString, QString> &fieldCaptions()
{
    namespace CaseRecord = tables::CaseRecord;
    namespace ResultSet = tables::ResultSet;
    namespace ResultItem = tables::ResultItem;
    namespace Settings = tables::Settings;
    namespace Range = tables::Range;
    // A function-local static is built once, on first use; C++ makes that first initialisation
    // thread-safe.
    static const QHash<QString, QString> captions{
        {qualified(CaseRecord::table, CaseRecord::key), u"病历编号"_s},
        {qualified(CaseRecord::table, CaseRecord::name), u"姓名"_s},
        {qualified(CaseRecord::table, CaseRecord::sex), u"性别"_s},
        {qualified(CaseRecord::table, CaseRecord::age), u"年龄"_s},
        {qualified(CaseRecord::table, CaseRecord::date), u"检查日期"_s},
        {qualified(CaseRecord::table, CaseRecord::department), u"科室"_s},
        {qualified(CaseRecord::table, CaseRecord::doctor), u"医生"_s},
        {qualified(CaseRecord::table, CaseRecord::bed), u"床号"_s},
        {qualified(CaseRecord::table, CaseRecord::testNumber), u"检验号"_s},
        {qualified(CaseRecord::table, CaseRecord::caseNumber), u"病历号"_s},
        {qualified(CaseRecord::table, CaseRecord::sampleType), u"样本类型"_s},
        {qualified(ResultSet::table, ResultSet::key), u"结果编号"_s},
        {qualified(ResultSet::table, ResultSet::caseRecord), u"病历编号"_s},
        {qualified(ResultSet::table, ResultSet::sampleId), u"ID"_s},
        {qualified(ResultSet::table, ResultSet::date), u"日期"_s},
        {qualified(ResultSet::table, ResultSet::note), u"项目"_s},
        {qualified(ResultSet::table, ResultSet::storedBy), u"检验者"_s},
        {qualified(ResultSet::table, ResultSet::reviewedBy), u"审核者"_s},
        {qualified(ResultSet::table, ResultSet::reviewedAt), u"审核时间"_s},
        {qualified(ResultSet::table, ResultSet::critical), u"危急值"_s},
        {qualified(ResultSet::table, ResultSet::criticalToldTo), u"危急值已通知"_s},
        {qualified(ResultSet::table, ResultSet::criticalToldAt), u"危急值通知时间"_s},
        {qualified(ResultSet::table, ResultSet::criticalToldBy), u"危急值通知者"_s},
        {qualified(ResultItem::table, ResultItem::key), u"项目编号"_s},
        {qualified(ResultItem::table, ResultItem::resultSet), u"结果编号"_s},
        {qualified(ResultItem::table, ResultItem::code), u"代码"_s},
        {qualified(ResultItem::table, ResultItem::name), u"项目名"_s},
        {qualified(ResultItem::table, ResultItem::value), u"结果"_s},
        {qualified(ResultItem::table, ResultItem::flag), u"↑↓"_s},
        {qualified(ResultItem::table, ResultItem::unit), u"单位"_s},
        {qualified(ResultItem::table, ResultItem::range), u"正常值参考范围"_s},
        {qualified(Settings::table, Settings::hospital), u"医院名称"_s},
        {qualified(Settings::table, Settings::title), u"报告标题"_s},
        {qualified(Settings::table, Settings::logo), u"图标"_s},
        {qualified(Settings::table, Settings::serialPort), u"串口"_s},
        {qualified(Settings::table, Settings::printUnreviewed), u"未审核的报告照常打印"_s},
        {qualified(Range::table, Range::code), u"项目"_s},
        {qualified(Range::table, Range::lower), u"最小值"_s},
        {qualified(Range::table, Range::upper), u"最大值"_s},
    };
    return captions;
}

QString changeName(ChangeKind change)
{
    // Update, like any value not listed, falls out of the switch to the final return.
    switch (change) {
    case ChangeKind::Insert:
        return u"新建"_s;
    case ChangeKind::Delete:
        return u"删除"_s;
    case ChangeKind::SignIn:
        return u"登录"_s;
    case ChangeKind::SignOut:
        return u"注销"_s;
    case ChangeKind::Refused:
        return u"拒绝"_s;
    case ChangeKind::Update:
        break;
    }
    return u"修改"_s;
}

} // namespace

QStringList columnTitles()
{
    // The order here must match the order lineOf builds; columnCount is the size of this list, 7.
    return {u"时间"_s, u"用户"_s, u"操作"_s, u"对象"_s, u"字段"_s, u"原值"_s, u"新值"_s};
}

QString rowName(const QString &table, const QString &key)
{
    static const QHash<QString, QString> rowNames{
        {tables::CaseRecord::table, u"病历"_s}, {tables::ResultSet::table, u"结果"_s}, {tables::ResultItem::table, u"结果项"_s},
        {tables::Settings::table, u"设置"_s},   {tables::User::table, u"用户"_s},      {tables::Range::table, u"参考范围"_s}};
    // A table with no name of its own is shown by its table name, so table "foo" with key "3"
    // gives "foo 3".
    return u"%1 %2"_s.arg(rowNames.value(table, table), key);
}

QString fieldName(const QString &table, const QString &field)
{
    return fieldCaptions().value(qualified(table, field), field);
}

// Control characters (histogram texts hold them) as their visible pictures, so a value stays on its line.
QString visible(QString text)
{
    // The text is taken by value, so the caller's string is left unchanged. Codes below 0x20
    // become the Unicode Control Pictures at 0x2400 plus the code: tab 0x09 becomes U+2409 and
    // line feed 0x0A becomes U+240A. DEL 0x7F becomes U+2421.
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
    // Only the old and new values go through visible(); the other columns are shown as they are.
    return {entry.time,       entry.user,    changeName(entry.change), rowName(entry.table, entry.rowKey),
            fieldName(entry.table, entry.field), visible(entry.oldText), visible(entry.newText)};
}

} // namespace historytext

HistoryTableModel::HistoryTableModel(QList<HistoryEntry> entries, QObject *parent)
    : QAbstractTableModel(parent)
{
    // The lines are fixed from here on; the model never signals a change, so new history needs a
    // new model.
    for (const HistoryEntry &entry : entries)
        m_lines.append(historytext::lineOf(entry));
}

int HistoryTableModel::rowCount(const QModelIndex &parent) const
{
    // The model is a flat table: any valid parent has no rows.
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
    // QList::value gives an empty default for a row or column out of range, so a bad index shows
    // empty text. A tooltip gives the same text as the cell.
    return m_lines.value(index.row()).value(index.column());
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // A section outside 0 to 6 gets an empty title.
    return historytext::columnTitles().value(section);
}

} // namespace cbc

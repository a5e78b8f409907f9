/*
 * Lists the outbox messages in a read-only table and, for a session allowed to change settings,
 * lets the operator resend a refused message and edit where messages are delivered. The
 * constructor builds the table, the buttons and the receiver form, then fills them through reload
 * and showTarget, wrapped in guarded just as each button handler is. Every read or write goes
 * through a new OutboxRepository on the store's database, so the table shows only what the last
 * reload found. Reload and the selection handler share m_resend: reload always disables it, and
 * only selecting a refused row with administrator rights enables it again.
 */
#include "app/ui/outboxdialog.h"

#include "app/ui/guard.h"
#include "records/datastore.h"
#include "records/outbox.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace cbc {

OutboxDialog::OutboxDialog(DataStore &store, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
{
    setWindowTitle(u"发往医院系统的消息"_s);
    resize(900, 520);
    m_list = new QTableWidget(0, 8, this);
    m_list->setObjectName(u"outboxList"_s);
    m_list->setHorizontalHeaderLabels({u"编号"_s, u"消息号"_s, u"结果记录"_s, u"类别"_s, u"状态"_s, u"生成时间"_s,
                                       u"未应答次数"_s, u"原因"_s});
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();

    // Read once at construction and captured by value below, so a change to the session's rights
    // takes effect only in a newly opened dialog.
    const bool administrator = store.session().may(Action::ChangeSettings);
    m_resend = new QPushButton(u"重新发送"_s, this);
    m_resend->setObjectName(u"resendButton"_s);
    m_resend->setEnabled(false);
    auto *refresh = new QPushButton(u"刷新"_s, this);
    connect(refresh, &QPushButton::clicked, this, [this] { guarded(this, [this] { reload(); }); });
    connect(m_resend, &QPushButton::clicked, this, [this] { guarded(this, [this] { resendSelected(); }); });
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this, administrator] {
        const int row = m_list->currentRow();
        // currentRow is -1 with no selection, which the check catches before item() is called. The
        // test compares the state column (index 4) with the exact text reload writes for a refused
        // message, so the two labels must stay the same.
        m_resend->setEnabled(administrator && row >= 0 && m_list->item(row, 4)->text() == u"被拒"_s);
    });

    auto *target = new QGroupBox(u"接收方（管理员）"_s, this);
    m_host = new QLineEdit(target);
    m_host->setObjectName(u"hl7HostEdit"_s);
    m_port = new QSpinBox(target);
    m_port->setObjectName(u"hl7PortBox"_s);
    // Because the special value text replaces the minimum, a port of 0 shows as 未设置 rather than as
    // a number.
    m_port->setRange(0, 65535);
    m_port->setSpecialValueText(u"未设置"_s);
    m_folder = new QLineEdit(target);
    m_folder->setObjectName(u"hl7FolderEdit"_s);
    m_folder->setPlaceholderText(u"填写后每条消息写成该文件夹中的一个 .hl7 文件，不再发往主机"_s);
    m_withoutReview = new QCheckBox(u"结果保存后即发送，不等审核"_s, target);
    m_saveTarget = new QPushButton(u"保存"_s, target);
    m_saveTarget->setObjectName(u"saveTargetButton"_s);
    connect(m_saveTarget, &QPushButton::clicked, this, [this] { guarded(this, [this] { saveTarget(); }); });
    auto *form = new QFormLayout(target);
    form->addRow(u"主机"_s, m_host);
    form->addRow(u"端口"_s, m_port);
    form->addRow(u"文件夹"_s, m_folder);
    form->addRow(m_withoutReview);
    form->addRow(m_saveTarget);
    // Disabling the group box also disables every widget inside it, including its 保存 button.
    target->setEnabled(administrator);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(refresh);
    buttons->addWidget(m_resend);
    buttons->addStretch();
    auto *close = new QPushButton(u"关闭"_s, this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    layout->addWidget(target);
    guarded(this, [this] {
        reload();
        showTarget();
    });
}

void OutboxDialog::reload()
{
    const QList<OutboxMessage> messages = OutboxRepository(m_store.db()).all();
    // Setting the row count drops the rows left over from a longer earlier load. setItem then
    // replaces the items in the rows that remain.
    m_list->setRowCount(int(messages.size()));
    int row = 0;
    for (const OutboxMessage &m : messages) {
        // The cells follow the header order. Status "C" shows as 更正 and any other status as 结果.
        // Only the Refused state shows as 被拒, and every other state shows as 待发送.
        const QStringList cells{QString::number(m.id), m.controlId, QString::number(m.resultSetId),
                                m.status == u"C"_s ? u"更正"_s : u"结果"_s,
                                m.state == OutboxMessage::State::Refused ? u"被拒"_s : u"待发送"_s, m.createdAt,
                                QString::number(m.attempts), m.reason};
        for (int column = 0; column < cells.size(); ++column)
            m_list->setItem(row, column, new QTableWidgetItem(cells[column]));
        ++row;
    }
    m_list->resizeColumnsToContents();
    // The rows now hold new contents, so the button stays off until a row is selected again and
    // the selection handler checks it.
    m_resend->setEnabled(false);
}

void OutboxDialog::resendSelected()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    // The message id is read back from the text of column 0. The session role goes with the call.
    OutboxRepository(m_store.db()).resend(m_list->item(row, 0)->text().toLongLong(), m_store.session().role());
    reload();
}

void OutboxDialog::showTarget()
{
    const DeliverySettings settings = OutboxRepository(m_store.db()).deliverySettings();
    m_host->setText(settings.target.host);
    m_port->setValue(settings.target.port);
    m_folder->setText(settings.target.folder);
    m_withoutReview->setChecked(settings.withoutReview);
}

void OutboxDialog::saveTarget()
{
    // The spin box's range of 0 to 65535 keeps the value within quint16 before the cast.
    OutboxRepository(m_store.db()).setDeliverySettings(
        {{m_host->text(), quint16(m_port->value()), m_folder->text()}, m_withoutReview->isChecked()}, m_store.session().role());
}

} // namespace cbc

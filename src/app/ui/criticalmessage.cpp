/*
 * A critical-value notice that can be dismissed only by an acknowledgement. The button runs
 * acknowledge, which stores the name entered through CriticalValueRepository inside guarded. Only
 * when that succeeds does it emit acknowledged with the result set's id and accept. Because the
 * dialog deletes itself on close, callers create it with new and must not keep the pointer
 * afterwards.
 */
#include "app/ui/criticalmessage.h"

#include "app/ui/guard.h"
#include "records/criticalvalues.h"
#include "records/datastore.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace cbc {

CriticalValueMessage::CriticalValueMessage(DataStore &store, qint64 resultSetId, const QString &text, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , m_store(store)
    , m_resultSetId(resultSetId)
{
    setObjectName(u"criticalNotice"_s);
    setWindowTitle(u"危急值"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    auto *message = new QLabel(text, this);
    message->setObjectName(u"criticalText"_s);
    message->setWordWrap(true);
    message->setStyleSheet(u"QLabel { color: rgb(200,0,0); background: rgb(255,205,205); font-size: 18px;"
                           " font-weight: bold; padding: 10px; }"_s);
    toldToBox = new QLineEdit(this);
    toldToBox->setObjectName(u"criticalToldTo"_s);
    toldToBox->setPlaceholderText(u"医生或科室的姓名"_s);
    acknowledgeButton = new QPushButton(u"已通知"_s, this);
    acknowledgeButton->setObjectName(u"criticalAcknowledge"_s);
    // As the default button, Enter in the name box presses 已通知.
    acknowledgeButton->setDefault(true);

    auto *form = new QFormLayout;
    form->addRow(u"已通知："_s, toldToBox);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addWidget(new QLabel(u"请立即通知临床，填写被通知人后按“已通知”。"_s, this));
    layout->addLayout(form);
    layout->addWidget(acknowledgeButton, 0, Qt::AlignRight);
    connect(acknowledgeButton, &QPushButton::clicked, this, &CriticalValueMessage::acknowledge);
    setMinimumWidth(460);
}

void CriticalValueMessage::acknowledge()
{
    // guarded has already shown any failure. The dialog then stays open with the typed name, so
    // the operator can try again.
    const bool stored = guarded(this, [this] {
        CriticalValueRepository(m_store.db()).acknowledge(m_resultSetId, toldToBox->text(), m_store.history());
    });
    if (!stored)
        return;
    // Emitted before accept, while the dialog still exists.
    emit acknowledged(m_resultSetId);
    accept();
}

} // namespace cbc

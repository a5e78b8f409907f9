/*
 * Shows and edits a picture held in one field of a Dataset row. bind connects the box to the
 * dataset's row and state changes, so showField reloads the picture after each of them. Paste and
 * cut write the field through changePicture. m_stored keeps the field's value as it was last seen
 * outside an edit, and discardChange writes that value back on Esc.
 */
#include "settings/ui/logobox.h"

#include "common/error.h"
#include "db/dataset.h"
#include "settings/logopicture.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>

namespace cbc {

LogoBox::LogoBox(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    // Strong focus lets both clicks and Tab give the box focus; the clipboard keys reach
    // keyPressEvent only while it has focus.
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void LogoBox::bind(Dataset &dataset, const QString &field)
{
    m_dataset = &dataset;
    m_field = field;
    connect(&dataset, &Dataset::currentRowChanged, this, &LogoBox::showField);
    connect(&dataset, &Dataset::stateChanged, this, &LogoBox::showField);
    showField();
}

void LogoBox::showField()
{
    // With no dataset, or one that is not open, the box shows nothing.
    if (!m_dataset || !m_dataset->isOpen()) {
        m_stored.clear();
        m_picture = QImage();
    } else {
        const QVariant value = m_dataset->value(m_field);
        // m_stored is refreshed only outside an edit. During an edit it still holds the value from
        // before the edit, which is what Esc restores.
        if (!m_dataset->isEditing())
            m_stored = value;
        m_picture = logoFromField(value);
    }
    update();
}

void LogoBox::changePicture(const QImage &picture)
{
    if (!m_dataset)
        return;
    try {
        // A null picture, as cut passes, clears the field to a null QVariant. An Error from
        // setValue is shown here rather than thrown out of a key handler.
        m_dataset->setValue(m_field, picture.isNull() ? QVariant() : QVariant(logoFieldValue(picture)));
    } catch (const Error &e) {
        QMessageBox::critical(this, QApplication::applicationDisplayName(), e.text());
    }
}

void LogoBox::paste()
{
    // A clipboard that yields no picture changes nothing.
    const QImage picture = pictureFromClipboard(QGuiApplication::clipboard()->mimeData());
    if (!picture.isNull())
        changePicture(picture);
}

void LogoBox::copy() const
{
    if (!m_picture.isNull())
        QGuiApplication::clipboard()->setImage(m_picture);
}

void LogoBox::cut()
{
    if (m_picture.isNull())
        return;
    // The picture is copied before the field is cleared, so a cut picture can be pasted back.
    copy();
    changePicture(QImage());
}

void LogoBox::discardChange()
{
    // Writes back only when the field differs, so Esc on an unchanged row sets nothing. The row
    // stays in edit either way.
    if (m_dataset && m_dataset->isEditing() && m_dataset->value(m_field) != m_stored)
        m_dataset->setValue(m_field, m_stored);
}

void LogoBox::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Only Shift and Control are compared, so Ctrl+Alt+V still counts as Ctrl+V.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    if ((modifiers == Qt::ControlModifier && key == Qt::Key_V) || (modifiers == Qt::ShiftModifier && key == Qt::Key_Insert))
        paste();
    else if ((modifiers == Qt::ControlModifier && key == Qt::Key_C) || (modifiers == Qt::ControlModifier && key == Qt::Key_Insert))
        copy();
    else if ((modifiers == Qt::ControlModifier && key == Qt::Key_X) || (modifiers == Qt::ShiftModifier && key == Qt::Key_Delete))
        cut();
    else if (modifiers == Qt::NoModifier && key == Qt::Key_Escape)
        discardChange();
    else
        return QFrame::keyPressEvent(event);
    event->accept();
}

void LogoBox::mousePressEvent(QMouseEvent *event)
{
    // A click gives focus, so the keys work and the focus frame is drawn.
    setFocus(Qt::MouseFocusReason);
    QFrame::mousePressEvent(event);
}

void LogoBox::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // The picture is scaled into the contents inset by 2 pixels on each side, keeping its aspect
    // ratio, and centred. For example, a 200x100 picture in a 100x100 area is drawn at 100x50, 25
    // pixels down from the top of the area.
    const QRect area = contentsRect().adjusted(2, 2, -2, -2);
    if (!m_picture.isNull()) {
        QSize size = m_picture.size();
        size.scale(area.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(), size);
        target.moveCenter(area.center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_picture);
    }
    if (hasFocus()) {
        // While the box has focus, a dotted highlight frame is drawn. The rect shrinks by one
        // pixel so its right and bottom edges fall inside the widget.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(contentsRect().adjusted(0, 0, -1, -1));
    }
}

} // namespace cbc

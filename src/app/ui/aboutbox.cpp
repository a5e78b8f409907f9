/*
 * Builds the fixed-size modal about dialog. A framed panel shows the program's title in large bold
 * type above "Ver" and the application version. A "close" button below it, aligned right, accepts
 * the dialog.
 */
#include "app/ui/aboutbox.h"
#include "common/version.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace cbc {

AboutBox::AboutBox(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"Form6"_s);
    setWindowTitle(u"关于"_s);
    // The dialog cannot be resized. The frame takes all the height left over by the button.
    setFixedSize(515, 261);
    setModal(true);

    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto *title = new QLabel(u"血常规检测"_s, frame);
    QFont big = title->font();
    // The title font is sized in pixels, so it is 36 px whatever the screen's dot density.
    big.setPixelSize(36);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    auto *version = new QLabel(u"Ver "_s + applicationVersion(), frame);
    version->setAlignment(Qt::AlignCenter);
    auto *inner = new QVBoxLayout(frame);
    // Stretches above and below keep the title and the version centred vertically in the frame.
    inner->addStretch();
    inner->addWidget(title);
    inner->addWidget(version);
    inner->addStretch();

    auto *close = new QPushButton(u"close"_s, this);
    connect(close, &QPushButton::clicked, this, &AboutBox::closeBox);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame, 1);
    layout->addWidget(close, 0, Qt::AlignRight);
}

// Uses accept(), so an exec() of the box returns QDialog::Accepted.
void AboutBox::closeBox()
{
    accept();
}

} // namespace cbc

#include "ui/loginwindow.h"

#include "records/useraccounts.h"
#include "ui/guard.h"
#include "ui/pictures.h"

#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// Every typed character of the password shows as "*", whatever the platform style draws.
class StarPasswordStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void UserNameBox::showPopup()
{
    emit aboutToDropDown();
    QComboBox::showPopup();
}

LoginWindow::LoginWindow(TDataModule4 &store, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_store(store)
{
    setObjectName(u"Form5"_s);
    setWindowTitle(u"登录"_s);
    setFixedSize(940, 603);
    setModal(true);
    m_background = pictures::loginBackground(size());

    QWidget *titleBox = createTitleBox();
    titleBox->setGeometry(70, 150, 385, 145);
    QWidget *band = createInputBand();
    band->setGeometry(0, height() - 121, width(), 121);

    setTabOrder(ComboBox1, Edit1);
    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, Button3);
    ComboBox1->setFocus();
}

namespace {

QLabel *titleLabel(const QString &text, QWidget *parent, int pixelSize, bool bold, bool italic, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    label->setFont(font);
    label->setGeometry(geometry);
    return label;
}

} // namespace

QWidget *LoginWindow::createTitleBox()
{
    auto *box = new QFrame(this);
    box->setStyleSheet(u"QFrame { background: #C9E4E4; border: 1px solid white; } QLabel { border: none; }"_s);
    titleLabel(u"血常规检测"_s, box, 34, true, false, QRect(24, 14, 340, 52));
    titleLabel(u"Blood routine Test  "_s, box, 20, false, true, QRect(24, 70, 300, 30));
    titleLabel(u"Ver 1.7"_s, box, 12, false, false, QRect(24, 108, 200, 24));
    return box;
}

QWidget *LoginWindow::createInputBand()
{
    auto *band = new QFrame(this);
    band->setStyleSheet(u"QFrame#band { background: #77BBBB; }"_s);
    band->setObjectName(u"band"_s);
    auto *frame = new QFrame(band);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry(40, 14, 860, 93);

    ComboBox1 = new UserNameBox(frame);
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setFixedSize(220, 28);
    Edit1 = new QLineEdit(frame);
    Edit1->setEchoMode(QLineEdit::Password);
    auto *stars = new StarPasswordStyle;
    stars->setParent(Edit1);
    Edit1->setStyle(stars);
    Edit1->setFixedSize(220, 28);
    Edit1->installEventFilter(this);
    Button1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), u"确定"_s, frame);
    Button3 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), u"退出"_s, frame);
    for (QPushButton *button : {Button1, Button3}) {
        button->setFixedSize(121, 49);
        button->setAutoDefault(false); // Enter checks the login only from the password edit
        button->setDefault(false);
    }

    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(20, 8, 20, 8);
    grid->addWidget(new QLabel(u"登录名  Username"_s, frame), 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(new QLabel(u"密    码   Password"_s, frame), 1, 0);
    grid->addWidget(Edit1, 1, 1);
    grid->setColumnStretch(2, 1);
    grid->addWidget(Button1, 0, 3, 2, 1, Qt::AlignVCenter);
    grid->addWidget(Button3, 0, 4, 2, 1, Qt::AlignVCenter);

    connect(ComboBox1, &UserNameBox::aboutToDropDown, this, &LoginWindow::ComboBox1DropDown);
    connect(Button1, &QPushButton::clicked, this, &LoginWindow::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &LoginWindow::Button3Click);
    return band;
}

void LoginWindow::paintEvent(QPaintEvent *)
{
    QPainter(this).drawPixmap(0, 0, m_background);
}

bool LoginWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Edit1KeyPress: Enter in the password edit acts as 确定.
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Button1Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LoginWindow::ComboBox1DropDown()
{
    try {
        const QStringList names = UserAccounts(m_store).names();
        const QString typed = ComboBox1->currentText(); // refilling the list must not replace it
        ComboBox1->clear();
        ComboBox1->addItems(names);
        ComboBox1->setEditText(typed);
    } catch (...) {
        showMessage(this, u"数据库错误"_s);
    }
}

void LoginWindow::Button1Click()
{
    try {
        if (UserAccounts(m_store).checkLogin(ComboBox1->currentText(), Edit1->text())) {
            m_closeFlag = true;
            accept();
            return;
        }
    } catch (...) {
        // The database's own text; the inputs keep what was typed.
        showMessage(this, currentErrorText());
        return;
    }
    showMessage(this, u"密码错误！"_s);
    ComboBox1->setEditText(QString());
    Edit1->clear();
    ComboBox1->setFocus();
}

void LoginWindow::Button3Click()
{
    m_closeFlag = true;
    reject();
}

} // namespace cbc

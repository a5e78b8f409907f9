/*
 * A frameless, fixed-size login dialog drawn over a background picture. The name list is refilled
 * from UserAccounts each time it opens, keeping what was typed. Enter in the password box or 确定
 * runs confirmLogin, which accepts a correct check. A wait shows its own text, a database error
 * keeps the inputs, and a wrong password logs the refusal and clears both inputs. closeFlag is set
 * before accept or exitLogin's reject, and resetForNextUser clears it and the inputs so the same
 * dialog serves the next sign-in.
 */
#include "app/ui/loginwindow.h"
#include "common/applog.h"
#include "common/version.h"

#include "records/useraccounts.h"
#include "app/ui/guard.h"
#include "app/ui/pictures.h"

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
    // Only the password-character hint is changed; every other hint goes to the platform style.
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
    // Emitted before the base class opens the list, so the connected fillUserNames has filled it
    // by the time it shows.
    emit aboutToDropDown();
    QComboBox::showPopup();
}

LoginWindow::LoginWindow(DataStore &store, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_store(store)
{
    setObjectName(u"Form5"_s);
    setWindowTitle(u"登录"_s);
    // The fixed size matters because the title box and the input band are placed by absolute
    // geometry taken from it.
    setFixedSize(940, 603);
    setModal(true);
    // The background is scaled once to the fixed size; paintEvent draws it at 0,0 without
    // rescaling.
    m_background = pictures::loginBackground(size());

    QWidget *titleBox = createTitleBox();
    titleBox->setGeometry(70, 150, 385, 145);
    QWidget *band = createInputBand();
    // The band spans the bottom of the window: at a height of 603 it starts at y 482 and is 121
    // high.
    band->setGeometry(0, height() - 121, width(), 121);

    setTabOrder(userName, password);
    setTabOrder(password, okButton);
    setTabOrder(okButton, exitButton);
    userName->setFocus();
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
    titleLabel(u"Ver "_s + applicationVersion(), box, 12, false, false, QRect(24, 108, 200, 24));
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

    userName = new UserNameBox(frame);
    userName->setEditable(true);
    userName->setInsertPolicy(QComboBox::NoInsert);
    userName->setFixedSize(220, 28);
    password = new QLineEdit(frame);
    password->setEchoMode(QLineEdit::Password);
    auto *stars = new StarPasswordStyle;
    // QWidget::setStyle takes no ownership, so the style is parented to the edit and deleted with
    // it.
    stars->setParent(password);
    password->setStyle(stars);
    password->setFixedSize(220, 28);
    // The filter catches Enter in the password box; eventFilter below turns it into 确定.
    password->installEventFilter(this);
    okButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), u"确定"_s, frame);
    exitButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), u"退出"_s, frame);
    for (QPushButton *button : {okButton, exitButton}) {
        button->setFixedSize(121, 49);
        button->setAutoDefault(false); // Enter checks the login only from the password edit
        button->setDefault(false);
    }

    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(20, 8, 20, 8);
    grid->addWidget(new QLabel(u"登录名  Username"_s, frame), 0, 0);
    grid->addWidget(userName, 0, 1);
    grid->addWidget(new QLabel(u"密    码   Password"_s, frame), 1, 0);
    grid->addWidget(password, 1, 1);
    grid->setColumnStretch(2, 1);
    grid->addWidget(okButton, 0, 3, 2, 1, Qt::AlignVCenter);
    grid->addWidget(exitButton, 0, 4, 2, 1, Qt::AlignVCenter);

    connect(userName, &UserNameBox::aboutToDropDown, this, &LoginWindow::fillUserNames);
    connect(okButton, &QPushButton::clicked, this, &LoginWindow::confirmLogin);
    connect(exitButton, &QPushButton::clicked, this, &LoginWindow::exitLogin);
    return band;
}

void LoginWindow::paintEvent(QPaintEvent *)
{
    QPainter(this).drawPixmap(0, 0, m_background);
}

bool LoginWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Edit1KeyPress: Enter in the password edit acts as 确定.
    if (watched == password && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            confirmLogin();
            // The key is consumed, so QDialog's own Enter handling never sees it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LoginWindow::fillUserNames()
{
    try {
        const QStringList names = UserAccounts(m_store).names();
        const QString typed = userName->currentText(); // refilling the list must not replace it
        userName->clear();
        userName->addItems(names);
        userName->setEditText(typed);
    } catch (...) {
        showMessage(this, u"数据库错误"_s);
    }
}

void LoginWindow::resetForNextUser()
{
    m_closeFlag = false;
    userName->setEditText(QString());
    password->clear();
    userName->setFocus();
}

void LoginWindow::confirmLogin()
{
    try {
        // A false result falls through to the refusal path below, not into the catch blocks.
        if (UserAccounts(m_store).checkLogin(userName->currentText(), password->text())) {
            applog::info(u"登录：%1"_s.arg(userName->currentText()));
            m_closeFlag = true;
            accept();
            return;
        }
    } catch (const LoginWait &wait) {
        applog::warning(u"登录被拒绝：%1"_s.arg(wait.text()));
        showMessage(this, wait.text());
        // After a wait, only the password is cleared; the name stays for the next try.
        password->clear();
        password->setFocus();
        return;
    } catch (...) {
        // The database's own text; the inputs keep what was typed.
        showMessage(this, currentErrorText());
        return;
    }
    logRefusedLogin();
    showMessage(this, u"密码错误！"_s);
    userName->setEditText(QString());
    password->clear();
    userName->setFocus();
}

// A name that is no account may be a password typed into the wrong box: it is not written down.
void LoginWindow::logRefusedLogin()
{
    const QString name = userName->currentText();
    bool known = false;
    try {
        // If the names cannot be read, the name counts as unknown and is not logged.
        known = UserAccounts(m_store).names().contains(name);
    } catch (...) {
    }
    applog::warning(known ? u"登录被拒绝：%1，密码错误"_s.arg(name) : u"登录被拒绝：未知的登录名"_s);
}

void LoginWindow::exitLogin()
{
    // Esc or closing the window also rejects, but leaves closeFlag false. closeFlag is therefore
    // true only after 退出 or a successful login.
    m_closeFlag = true;
    reject();
}

} // namespace cbc

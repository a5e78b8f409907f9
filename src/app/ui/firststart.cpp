/*
 * First-start prompts. confirmDataFolderCreation asks a yes/no question naming the folder, and the
 * server database too when one is given; it returns true only for Yes. FirstUserDialog collects a
 * login name and a password typed twice. Its OK runs check, which shows the first problem found in
 * the red label and accepts only when every check passes. userName and password are therefore
 * meaningful only after exec returns Accepted.
 */
#include "app/ui/firststart.h"

#include "common/error.h"
#include "records/useraccounts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace cbc {

bool confirmDataFolderCreation(const QString &root, const QString &serverDatabase)
{
    // On Windows this shows backslashes, as the operator knows the path.
    const QString folder = QDir::toNativeSeparators(root);
    const QString text = serverDatabase.isEmpty()
                             ? u"首次启动：本程序将在\n%1\n创建数据文件夹和数据库。\n\n是否继续？"_s.arg(folder)
                             : u"首次启动：本程序将在\n%1\n创建数据文件夹。\n数据库在服务器上：%2\n\n是否继续？"_s.arg(folder, serverDatabase);
    // Yes is the default button; No or Esc returns false.
    return QMessageBox::question(nullptr, QApplication::applicationDisplayName(), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes)
           == QMessageBox::Yes;
}

FirstUserDialog::FirstUserDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(u"创建第一个用户"_s);
    m_name = new QLineEdit(this);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_repeat = new QLineEdit(this);
    m_repeat->setEchoMode(QLineEdit::Password);
    m_problem = new QLabel(this);
    m_problem->setStyleSheet(u"color: #B00020;"_s);

    auto *form = new QFormLayout;
    form->addRow(u"登录名"_s, m_name);
    form->addRow(u"密码"_s, m_password);
    form->addRow(u"再次输入密码"_s, m_repeat);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"确定"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
    // OK goes to check rather than accept, so the dialog stays open while a problem remains.
    connect(buttons, &QDialogButtonBox::accepted, this, &FirstUserDialog::check);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"数据库中还没有用户。请输入第一个用户的登录名和密码："_s, this));
    layout->addLayout(form);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);
}

QString FirstUserDialog::userName() const
{
    // The name is trimmed but the password is not, so spaces inside a password are kept as typed.
    return m_name->text().trimmed();
}

QString FirstUserDialog::password() const
{
    return m_password->text();
}

void FirstUserDialog::check()
{
    // Only the first failing check is shown. An empty name with mismatched passwords reports just
    // the name. A password made only of spaces is refused here, before the repeat is compared.
    if (userName().isEmpty())
        m_problem->setText(u"请输入登录名"_s);
    else if (password().trimmed().isEmpty())
        m_problem->setText(u"密码不能为空"_s);
    else if (password() != m_repeat->text())
        m_problem->setText(u"两次输入的密码不一致"_s);
    else {
        try {
            passwords::requireAcceptable(password());
        } catch (const Error &tooShort) {
            m_problem->setText(tooShort.text());
            return;
        }
        accept();
    }
}

} // namespace cbc

/*
 * Tests the login dialog on a fresh store holding two accounts, "admin" and "护士", with nobody
 * signed in. Before each test function, init builds the store and a shown LoginWindow on it, and
 * cleanup destroys both again, so no test sees another's typing or result. The tests drive the
 * name combo, password edit and buttons with simulated keys and clicks. MessageBoxCatcher collects
 * the texts of any message boxes, so a refusal can be checked without a dialog blocking the run.
 */
#include "messageboxcatcher.h"
#include "records/useraccounts.h"
#include "signedin.h"
#include "tempstore.h"
#include "app/ui/loginwindow.h"
#include "common/applog.h"

#include <QDate>
#include <QFile>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

class TestLoginWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempStore> m_store;
    // Built on the store that m_store owns, so it must go before that store does.
    std::unique_ptr<cbc::LoginWindow> m_login;

private slots:
    // Runs before every test function; each test starts from a new store and a new window.
    void init()
    {
        m_store = std::make_unique<TempStore>();
        cbc::UserAccounts(*m_store->store).addUser(u"admin"_s, u"Secret-1"_s, u"管理员"_s);
        signInAs(*m_store->store, u"admin"_s);
        // The nurse account is added while admin is signed in; signing out afterwards leaves two
        // accounts and no session when the window opens.
        cbc::UserAccounts(*m_store->store).addUser(u"护士"_s, u"Nurse-pw1"_s);
        cbc::UserAccounts(*m_store->store).signOut();
        m_login = std::make_unique<cbc::LoginWindow>(*m_store->store);
        m_login->show();
        // Key clicks and focus checks in the tests need a window that is really shown.
        QVERIFY(QTest::qWaitForWindowExposed(m_login.get()));
    }
    void cleanup()
    {
        // The window is destroyed first because it was built on the store that is reset next.
        m_login.reset();
        m_store.reset();
    }

    // Even with the right name and password, Enter in the name box neither accepts nor sets the
    // close flag; only Enter in the password box accepts, and no message box comes up.
    void enterChecksOnlyFromThePasswordEdit()
    {
        MessageBoxCatcher catcher;
        m_login->userName->setEditText(u"admin"_s);
        m_login->password->setText(u"Secret-1"_s);
        m_login->userName->setFocus();
        QTest::keyClick(m_login->userName, Qt::Key_Return);
        QVERIFY(m_login->isVisible());
        QVERIFY(!m_login->closeFlag());
        QTest::keyClick(m_login->password, Qt::Key_Return);
        QCOMPARE(m_login->result(), int(QDialog::Accepted));
        QVERIFY(m_login->closeFlag());
        QVERIFY(catcher.texts().isEmpty());
    }

    void openingTheUserListKeepsTheTypedName()
    {
        m_login->userName->setEditText(u"adm"_s);
        // Refilling the list brings in both accounts but leaves the partly typed "adm" as the edit
        // text.
        m_login->fillUserNames();
        QCOMPARE(m_login->userName->count(), 2);
        QCOMPARE(m_login->userName->currentText(), u"adm"_s);
    }

    void passwordShowsStars()
    {
        m_login->password->setText(u"abc"_s);
        QCOMPARE(m_login->password->displayText(), u"***"_s);
    }

    // A wrong password, an empty name and an unknown name must each bring the same single message
    // and leave the dialog open.
    void refusalEmptiesBothInputs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << u"admin"_s << u"nope"_s;
        QTest::newRow("empty name") << QString() << u"Secret-1"_s;
        QTest::newRow("unknown name") << u"ghost"_s << QString();
    }
    void refusalEmptiesBothInputs()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        MessageBoxCatcher catcher;
        m_login->userName->setEditText(name);
        m_login->password->setText(password);
        QTest::mouseClick(m_login->okButton, Qt::LeftButton);
        // QTRY_COMPARE polls until the caught texts match or the timeout ends.
        QTRY_COMPARE(catcher.texts(), QStringList{u"密码错误！"_s});
        QVERIFY(m_login->isVisible());
        QVERIFY(m_login->userName->currentText().isEmpty());
        QVERIFY(m_login->password->text().isEmpty());
    }

    // The log says who was refused, never what was typed as the password, and drops a name that is
    // no account: it may be a password typed into the wrong box.
    void refusedLoginIsLoggedWithoutThePassword_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("logged");
        QTest::newRow("known name") << u"admin"_s << u"登录被拒绝：admin，密码错误"_s;
        QTest::newRow("password in the name box") << u"Secret-typed"_s << u"登录被拒绝：未知的登录名"_s;
    }
    void refusedLoginIsLoggedWithoutThePassword()
    {
        QFETCH(QString, name);
        QFETCH(QString, logged);
        const QString logDir = m_store->dir.path() + u"/log"_s;
        // The log goes into the store's temporary folder and is closed before its daily file is
        // read back.
        cbc::applog::open(logDir);
        MessageBoxCatcher catcher;
        m_login->userName->setEditText(name);
        m_login->password->setText(u"Wrong-pw-7"_s);
        QTest::mouseClick(m_login->okButton, Qt::LeftButton);
        QTRY_COMPARE(catcher.texts(), QStringList{u"密码错误！"_s});
        cbc::applog::close();
        QFile file(logDir + u'/' + cbc::applog::dailyFileName(QDate::currentDate()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString log = QString::fromUtf8(file.readAll());
        QVERIFY2(log.contains(logged), qPrintable(log));
        // Neither the typed password nor a name that is no account may appear anywhere in the log.
        QVERIFY(!log.contains(u"Wrong-pw-7"_s));
        QVERIFY(!log.contains(u"Secret-typed"_s));
    }

    // Exit rejects the dialog but sets the close flag just as an accepted login does.
    void exitRejects()
    {
        QTest::mouseClick(m_login->exitButton, Qt::LeftButton);
        QCOMPARE(m_login->result(), int(QDialog::Rejected));
        QVERIFY(m_login->closeFlag());
    }

    void dropDownListsEveryUser()
    {
        m_login->fillUserNames();
        QCOMPARE(m_login->userName->count(), 2);
        QCOMPARE(m_login->userName->itemText(1), u"护士"_s);
    }

    // Focus may be reported on the name combo itself or on its line edit, so either passes.
    void passwordIsMaskedWithStars()
    {
        QCOMPARE(m_login->password->echoMode(), QLineEdit::Password);
        QVERIFY(m_login->userName->hasFocus() || QApplication::focusWidget() == m_login->userName->lineEdit());
    }
};

QTEST_MAIN(TestLoginWindow)
#include "test_loginwindow.moc"

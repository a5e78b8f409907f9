/*
 * Drives the settings dialog on a fresh data store as an operator would: layout, the port list,
 * the settings row, the pasted logo, user accounts, range bounds and the second backup folder.
 * Each test builds a Fixture, which adds one user, signs in as an administrator and shows a dialog
 * bound to the store. restart destroys the dialog and then the store and reopens the same
 * connection. Outcomes are read straight from the tables with stored(), so a check sees what was
 * written rather than what the dialog shows. MessageBoxCatcher collects the texts of message boxes
 * and, when given a button, answers with it.
 */
#include "caserecords.h"
// The settings dialog driven as the operator drives it: typing into its boxes, its buttons and keys.
#include "messageboxcatcher.h"
#include "records/datastore.h"
#include "records/ui/datasetgrid.h"
#include "records/useraccounts.h"
#include "settings/ui/logobox.h"
#include "settings/ui/portlistbox.h"
#include "settings/ui/settingsdialog.h"
#include "signedin.h"
#include "tempstore.h"
#include "typing.h"

#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The dialog on a fresh data store with one user, shown as "设置" shows it.
struct Fixture
{
    TempStore t;
    // Held by pointer so restart and the technician test can destroy the dialog and build a new
    // one.
    std::unique_ptr<cbc::SettingsDialog> dialog;

    Fixture()
    {
        // The user is added before signing in and opening the dialog, so the user list starts with
        // this row.
        cbc::UserAccounts(*t.store).addUser(u"admin"_s, u"Secret-1"_s, u"管理员"_s);
        open();
    }

    // Opened by an administrator, who sees and changes every panel.
    void open()
    {
        // Signs in first, then builds, binds and shows the dialog, so the dialog opens with the
        // administrator's rights.
        signInAs(*t.store, u"管理"_s);
        dialog = std::make_unique<cbc::SettingsDialog>();
        dialog->bind(*t.store);
        dialog->show();
    }

    // Closes everything and opens the same database again, as a new start of the program does.
    void restart()
    {
        // The dialog is destroyed before the store it is bound to; a new DataStore is then opened
        // on the same connection, and the dialog reads what was saved.
        dialog.reset();
        t.store.reset();
        t.store = std::make_unique<cbc::DataStore>(t.connection());
        open();
    }

    // The field name is quoted and the table name is not; the where text is inserted as given. The
    // value comes from the first row by ID, and an invalid QVariant is returned when the query
    // fails or finds no row. For example, stored("mima", "权限", where) runs SELECT "权限" FROM mima,
    // then the where clause, ORDER BY "ID".
    QVariant stored(const QString &table, const QString &field, const QString &where = {}) const
    {
        QSqlQuery q(t.store->database());
        const QString sql = u"SELECT \"%1\" FROM %2 %3 ORDER BY \"ID\""_s.arg(field, table, where);
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }
    int count(const QString &table) const { return caserecords::count(t.store->database(), table); }
};

// A single colour fill lets one pixel check after restart show that the picture's content, not
// only its size, was kept.
QImage sampleLogo()
{
    QImage image(300, 100, QImage::Format_RGB32);
    image.fill(qRgb(0, 90, 200));
    return image;
}

} // namespace

class TestSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void layoutAsTheOperatorKnowsIt()
    {
        Fixture f;
        QCOMPARE(f.dialog->windowTitle(), u"Set"_s);
        QCOMPARE(f.dialog->size(), QSize(1040, 608));
        // Equal minimum and maximum sizes keep the dialog at its fixed size.
        QCOMPARE(f.dialog->minimumSize(), f.dialog->maximumSize());
        QCOMPARE(f.dialog->logoBox->geometry(), QRect(480, 37, 177, 140));
        QCOMPARE(f.dialog->rangeList->geometry(), QRect(1, 160, 343, 447));
        QCOMPARE(f.dialog->hospitalEdit->text(), u"医院名称"_s);
        // A fresh store has 20 ranges, and the first one, WBC, is current with lower bound 4.0.
        QCOMPARE(f.dialog->rangeList->model()->rowCount(), 20);
        QCOMPARE(f.dialog->rangeList->model()->index(0, 0).data().toString(), u"WBC"_s);
        QCOMPARE(f.dialog->lowerBoundEdit->text(), u"4.0"_s);
    }

    void portNamesSortedAsTextAndATypedNameKept()
    {
        Fixture f;
        // The lister returns unsorted names, and a name that is not among them is typed into the
        // box.
        f.dialog->setPortLister([] { return QStringList{u"COM2"_s, u"ttyS0"_s, u"COM10"_s, u"com1"_s}; });
        typeInto(f.dialog->portBox, u"/dev/ttyACM7"_s);
        // Opening the popup lists the ports; hiding it must leave the typed name in place.
        f.dialog->portBox->showPopup();
        f.dialog->portBox->hidePopup();
        // Sorting is by text without regard to case, not by number: com1 comes before COM10, and
        // COM10 before COM2.
        QCOMPARE(f.dialog->portBox->entries(), QStringList({u"com1"_s, u"COM10"_s, u"COM2"_s, u"ttyS0"_s}));
        QCOMPARE(f.dialog->portBox->currentText(), u"/dev/ttyACM7"_s);
        QTest::mouseClick(f.dialog->saveSettingsButton, Qt::LeftButton);
        // The typed name, not a listed one, is stored in the coma1 field of the reportname row.
        QCOMPARE(f.stored(u"reportname"_s, u"coma1"_s).toString(), u"/dev/ttyACM7"_s);
    }

    void portsThatCannotBeListedLeaveTheEntries()
    {
        Fixture f;
        f.dialog->setPortLister([] { return QStringList{u"COM1"_s}; });
        f.dialog->refreshPortList();
        // The second lister throws on every call, so the next refresh raises a message and keeps
        // the entries of the first listing.
        f.dialog->setPortLister([]() -> QStringList { throw std::runtime_error("no registry"); });
        MessageBoxCatcher boxes;
        f.dialog->refreshPortList();
        QCOMPARE(boxes.texts(), QStringList{u"打开串口列表的注册表项出错"_s});
        QCOMPARE(f.dialog->portBox->entries(), QStringList{u"COM1"_s});
    }

    // Closing drops what was typed and not stored: a later 保存 stores only what was typed since.
    void hospitalSaveStoresTheWholeRowAndClosingStoresNothing()
    {
        Fixture f;
        typeInto(f.dialog->hospitalEdit, u"第一人民医院"_s);
        // Rejecting the dialog drops the typed hospital name; the stored row keeps its default,
        // and the dataset is no longer in editing.
        f.dialog->reject();
        QCOMPARE(f.stored(u"reportname"_s, u"hospital"_s).toString(), u"医院名称"_s);
        QVERIFY(!f.t.store->settings().isEditing());
        f.dialog->show();
        typeInto(f.dialog->reportTitleEdit, u"血常规报告"_s);
        QTest::mouseClick(f.dialog->saveSettingsButton, Qt::LeftButton);
        // The later save stores the report title typed after reopening, while the hospital name
        // typed before the rejection is lost.
        QCOMPARE(f.stored(u"reportname"_s, u"hospital"_s).toString(), u"医院名称"_s);
        QCOMPARE(f.stored(u"reportname"_s, u"reportname"_s).toString(), u"血常规报告"_s);
    }

    void markerPrefixOfTheWrongLengthIsRefused_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("stored");
        // Row names give the lengths: ANALYZER-042 has 12 characters, ANALYZER-00042 has 14 and
        // ANALYZER-0042 has 13. Only the 13-character prefix is stored; the default HEMA-ANALYZER
        // also has 13.
        QTest::newRow("12") << u"ANALYZER-042"_s << false;
        QTest::newRow("14") << u"ANALYZER-00042"_s << false;
        QTest::newRow("13") << u"ANALYZER-0042"_s << true;
    }
    void markerPrefixOfTheWrongLengthIsRefused()
    {
        QFETCH(QString, prefix);
        QFETCH(bool, stored);
        Fixture f;
        MessageBoxCatcher boxes;
        typeInto(f.dialog->hospitalEdit, u"某医院"_s);
        typeInto(f.dialog->markerPrefixEdit, prefix);
        QTest::mouseClick(f.dialog->saveSettingsButton, Qt::LeftButton);
        // A refused prefix raises exactly one message, and the stored prefix keeps its default.
        QCOMPARE(boxes.texts().size(), stored ? 0 : 1);
        QCOMPARE(f.stored(u"reportname"_s, u"markerprefix"_s).toString(), stored ? prefix : u"HEMA-ANALYZER"_s);
        // Nothing of the row is stored with a refused prefix.
        QCOMPARE(f.stored(u"reportname"_s, u"hospital"_s).toString(), stored ? u"某医院"_s : u"医院名称"_s);
    }

    void pastedPictureSurvivesSaveAndRestart()
    {
        Fixture f;
        QGuiApplication::clipboard()->setImage(sampleLogo());
        f.dialog->logoBox->setFocus();
        // Ctrl+V pastes the clipboard picture into the box, but nothing is written until Save; the
        // icon field stays null until then.
        QTest::keyClick(f.dialog->logoBox, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.dialog->logoBox->picture().size(), QSize(300, 100));
        QVERIFY(f.stored(u"reportname"_s, u"icon"_s).isNull());
        QTest::mouseClick(f.dialog->saveSettingsButton, Qt::LeftButton);
        // The saved icon starts with the PNG signature bytes.
        QVERIFY(f.stored(u"reportname"_s, u"icon"_s).toByteArray().startsWith("\x89PNG"));

        // After the restart the dialog shows the picture read back from the table, with its size
        // and colour.
        f.restart();
        const QImage shown = f.dialog->logoBox->picture();
        QCOMPARE(shown.size(), QSize(300, 100));
        QCOMPARE(shown.pixel(150, 50), qRgb(0, 90, 200));
    }

    void escDiscardsAnUnsavedPasteAndCutCopies()
    {
        Fixture f;
        QGuiApplication::clipboard()->setImage(sampleLogo());
        // paste() is called directly, and the 300 by 100 picture is then saved as the baseline.
        f.dialog->logoBox->paste();
        QTest::mouseClick(f.dialog->saveSettingsButton, Qt::LeftButton);
        const QByteArray saved = f.stored(u"reportname"_s, u"icon"_s).toByteArray();

        QImage other(10, 10, QImage::Format_RGB32);
        other.fill(Qt::red);
        QGuiApplication::clipboard()->setImage(other);
        // Shift+Insert also pastes, replacing the shown picture with the 10 by 10 one.
        QTest::keyClick(f.dialog->logoBox, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(f.dialog->logoBox->picture().size(), QSize(10, 10));
        // Esc puts back the last saved picture instead of closing the dialog.
        QTest::keyClick(f.dialog->logoBox, Qt::Key_Escape);
        QCOMPARE(f.dialog->logoBox->picture().size(), QSize(300, 100));
        QVERIFY(f.dialog->isVisible()); // Esc in the picture box does not close the dialog

        // Shift+Delete cuts: the box is emptied, and the picture it held goes to the clipboard.
        QTest::keyClick(f.dialog->logoBox, Qt::Key_Delete, Qt::ShiftModifier);
        QVERIFY(f.dialog->logoBox->picture().isNull());
        QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(300, 100));
        QTest::keyClick(f.dialog->logoBox, Qt::Key_Escape);
        QCOMPARE(f.dialog->logoBox->picture().size(), QSize(300, 100));
        QTest::mouseClick(f.dialog->saveSettingsButton, Qt::LeftButton);
        // After two Esc restores, the saved bytes are exactly those of the first save.
        QCOMPARE(f.stored(u"reportname"_s, u"icon"_s).toByteArray(), saved);
    }

    void deleteAnsweredNoOrCancelDeletesNothing_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("usersLeft");
        // Two users exist, the Fixture's and the one the test adds, so only Yes leaves one user.
        QTest::newRow("No") << int(QMessageBox::No) << 2;
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << 2;
        QTest::newRow("Yes") << int(QMessageBox::Yes) << 1;
    }
    void deleteAnsweredNoOrCancelDeletesNothing()
    {
        QFETCH(int, answer);
        QFETCH(int, usersLeft);
        Fixture f;
        cbc::UserAccounts(*f.t.store).addUser(u"护士"_s, u"Nurse-pw1"_s, u"管理员"_s);
        MessageBoxCatcher boxes{QMessageBox::StandardButton(answer)};
        QTest::mouseClick(f.dialog->deleteUserButton, Qt::LeftButton);
        // The confirmation question is the only message, whichever answer is given.
        QCOMPARE(boxes.texts(), QStringList{u"你真的想删除当前姓名吗?"_s});
        QCOMPARE(f.count(u"mima"_s), usersLeft);
    }

    void lastUserCannotBeDeleted()
    {
        Fixture f;
        MessageBoxCatcher boxes{QMessageBox::Yes};
        QTest::mouseClick(f.dialog->deleteUserButton, Qt::LeftButton);
        // Answering Yes for the last user still ends in a second message that refuses the
        // deletion.
        QCOMPARE(boxes.texts().size(), 2);
        QVERIFY(boxes.texts().at(1).contains(u"最后一个用户"_s));
        QCOMPARE(f.count(u"mima"_s), 1);
    }

    void savedPasswordIsStoredHashedLogsInAndIsNeverShown()
    {
        Fixture f;
        // The password box starts empty; the stored hash is never loaded into it.
        QVERIFY(f.dialog->passwordEdit->text().isEmpty()); // not the stored hash
        QTest::mouseClick(f.dialog->addUserButton, Qt::LeftButton);
        typeInto(f.dialog->userNameEdit, u"李护士"_s);
        typeInto(f.dialog->passwordEdit, u" Pass 1234 "_s);
        // One asterisk for each of the 11 characters, the outer spaces included.
        QCOMPARE(f.dialog->passwordEdit->displayText(), u"***********"_s);
        typeInto(f.dialog->rightsEdit, u"随便写"_s); // rights are kept as typed
        QTest::mouseClick(f.dialog->saveUserButton, Qt::LeftButton);

        const QString hash = f.stored(u"mima"_s, u"密码"_s, u"WHERE \"姓名\" = '李护士'"_s).toString();
        // The stored password is a hash, while the rights are stored exactly as typed.
        QVERIFY(cbc::passwords::isHash(hash));
        QCOMPARE(f.stored(u"mima"_s, u"权限"_s, u"WHERE \"姓名\" = '李护士'"_s).toString(), u"随便写"_s);
        QVERIFY(f.dialog->passwordEdit->text().isEmpty());
        const QAbstractItemModel *list = f.dialog->userList->model();
        QCOMPARE(list->rowCount(), 2);
        // No cell of the user list may contain argon2, so no hash ever appears in the list.
        for (int row = 0; row < list->rowCount(); ++row)
            for (int column = 0; column < list->columnCount(); ++column)
                QVERIFY(!list->index(row, column).data().toString().contains(u"argon2"_s));

        // Saving the user again with the box left empty keeps the password.
        typeInto(f.dialog->rightsEdit, u"检验"_s);
        // The password box was emptied after the first save, so this save changes only the rights
        // and keeps the stored hash.
        QTest::mouseClick(f.dialog->saveUserButton, Qt::LeftButton);
        QCOMPARE(f.stored(u"mima"_s, u"密码"_s, u"WHERE \"姓名\" = '李护士'"_s).toString(), hash);
        // The login uses the password without its outer spaces and succeeds.
        QVERIFY(cbc::UserAccounts(*f.t.store).checkLogin(u"李护士"_s, u"Pass 1234"_s));
    }

    void newUserWithoutPasswordOrWithATakenNameIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("no password") << u"王医生"_s << QString();
        // A password made only of spaces is refused like no password at all.
        QTest::newRow("blank password") << u"王医生"_s << u"   "_s;
        QTest::newRow("name taken") << u"admin"_s << u"Password-9"_s;
    }
    void newUserWithoutPasswordOrWithATakenNameIsRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        Fixture f;
        cbc::UserAccounts(*f.t.store).addUser(u"护士"_s, u"Nurse-pw1"_s, u"管理员"_s);
        MessageBoxCatcher boxes;
        QTest::mouseClick(f.dialog->addUserButton, Qt::LeftButton);
        typeInto(f.dialog->userNameEdit, name);
        // An empty password is not typed, so the box stays as Add left it.
        if (!password.isEmpty())
            typeInto(f.dialog->passwordEdit, password);
        QTest::mouseClick(f.dialog->saveUserButton, Qt::LeftButton);
        QCOMPARE(boxes.texts().size(), 1);
        // Neither a click on the list nor "增加" slips the row past the check.
        QTest::mouseClick(f.dialog->userList->viewport(), Qt::LeftButton, {},
                          f.dialog->userList->visualRect(f.dialog->userList->model()->index(0, 1)).center());
        QTest::mouseClick(f.dialog->addUserButton, Qt::LeftButton);
        // Clicking a list row and pressing Add each run the check again on the unsaved row, which
        // makes three messages, and the user count stays 2.
        QCOMPARE(boxes.texts().size(), 3);
        QCOMPARE(f.count(u"mima"_s), 2);
    }

    // A technician sees the settings but changes only their own password, and that with the old one.
    void aTechnicianChangesOnlyTheirOwnPassword()
    {
        Fixture f;
        cbc::UserAccounts(*f.t.store).addUser(u"小王"_s, u"Password-1"_s, u"检验"_s);
        f.dialog.reset();
        // Logging in as the new technician before the dialog is rebuilt makes the new dialog open
        // with that user's rights.
        QVERIFY(cbc::UserAccounts(*f.t.store).checkLogin(u"小王"_s, u"Password-1"_s));
        f.dialog = std::make_unique<cbc::SettingsDialog>();
        f.dialog->bind(*f.t.store);
        f.dialog->show();
        QVERIFY(!f.dialog->hospitalEdit->isEnabled());
        QVERIFY(!f.dialog->saveRangeButton->isEnabled());
        QVERIFY(!f.dialog->addUserButton->isVisible());
        QVERIFY(!f.dialog->deleteUserButton->isVisible());
        QVERIFY(f.dialog->rightsEdit->isReadOnly());
        QVERIFY(f.dialog->oldPasswordEdit->isVisible());
        // The technician's list shows only their own row.
        QCOMPARE(f.dialog->userList->model()->rowCount(), 1);

        MessageBoxCatcher boxes;
        typeInto(f.dialog->oldPasswordEdit, u"Guess-123"_s);
        typeInto(f.dialog->passwordEdit, u"Another-2"_s);
        QTest::mouseClick(f.dialog->saveUserButton, Qt::LeftButton);
        QCOMPARE(boxes.texts().size(), 1);
        // A wrong old password refuses the change with one message.
        QVERIFY(boxes.texts().at(0).contains(u"原密码错误"_s));
        f.dialog->oldPasswordEdit->clear();
        typeInto(f.dialog->oldPasswordEdit, u"Password-1"_s);
        QTest::mouseClick(f.dialog->saveUserButton, Qt::LeftButton);
        QCOMPARE(boxes.texts().size(), 2);
        QCOMPARE(boxes.texts().at(1), u"密码已修改"_s);
        // After the change is confirmed, the users dataset has left editing.
        QVERIFY(!f.t.store->users().isEditing());
        cbc::UserAccounts(*f.t.store).signOut();
        // Signing out first lets the new password be checked as a fresh login.
        QVERIFY(cbc::UserAccounts(*f.t.store).checkLogin(u"小王"_s, u"Another-2"_s));
    }

    // Bounds that cannot judge a value are refused, naming them; the row stays in editing until put right.
    void boundsThatCannotJudgeAreRefused_data()
    {
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("named");
        // A comma is not accepted as a decimal point, and 99999 is not below the upper bound; each
        // message quotes the refused value.
        QTest::newRow("not a number") << u"3,5"_s << u"“3,5”"_s;
        QTest::newRow("not below the upper bound") << u"99999"_s << u"“99999”"_s;
    }

    void boundsThatCannotJudgeAreRefused()
    {
        QFETCH(QString, lower);
        QFETCH(QString, named);
        Fixture f;
        MessageBoxCatcher boxes;
        const QVariant before = f.stored(u"mb"_s, u"vv"_s);
        QTest::mouseClick(f.dialog->editRangeButton, Qt::LeftButton);
        typeInto(f.dialog->lowerBoundEdit, lower);
        QTest::mouseClick(f.dialog->saveRangeButton, Qt::LeftButton);
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().at(0).contains(named), qPrintable(boxes.texts().at(0)));
        // The refused bound leaves the stored value as before, and the range stays in editing, so
        // a correction can be saved without pressing Edit again.
        QCOMPARE(f.stored(u"mb"_s, u"vv"_s), before);
        QVERIFY(f.t.store->ranges().isEditing());

        typeInto(f.dialog->lowerBoundEdit, u"3.5"_s);
        QTest::mouseClick(f.dialog->saveRangeButton, Qt::LeftButton);
        // The corrected bound saves with no further message.
        QCOMPARE(boxes.texts().size(), 1);
        QCOMPARE(f.stored(u"mb"_s, u"vv"_s).toString(), u"3.5"_s);
    }

    void backupFolderChosenWithBrowseIsStoredWithTheRow()
    {
        Fixture f;
        QTemporaryDir usbDrive;
        QString startedAt;
        // An empty answer from the chooser stands for the operator cancelling.
        QString answer = u""_s; // the operator cancels first
        f.dialog->setFolderChooser([&](const QString &start) { startedAt = start; return answer; });
        QTest::mouseClick(f.dialog->browseBackupFolderButton, Qt::LeftButton);
        // With the box empty, browsing starts in the home folder.
        QCOMPARE(startedAt, QDir::homePath());
        QCOMPARE(f.dialog->backupFolderEdit->text(), QString());
        // Cancelling leaves the box empty and the settings dataset in Browse, not editing.
        QCOMPARE(f.t.store->settings().state(), cbc::Dataset::State::Browse);

        answer = usbDrive.path();
        QTest::mouseClick(f.dialog->browseBackupFolderButton, Qt::LeftButton);
        // The chosen folder is shown and stored with native separators.
        QCOMPARE(f.dialog->backupFolderEdit->text(), QDir::toNativeSeparators(usbDrive.path()));
        MessageBoxCatcher boxes;
        QTest::mouseClick(f.dialog->saveSettingsButton, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(f.stored(u"reportname"_s, u"backupdir"_s).toString(), QDir::toNativeSeparators(usbDrive.path()));
        QVERIFY(QDir(usbDrive.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()); // the write test leaves nothing

        // The next browse starts where the box points.
        QTest::mouseClick(f.dialog->browseBackupFolderButton, Qt::LeftButton);
        // The start folder passed to the chooser is the box's text, with its native separators.
        QCOMPARE(startedAt, QDir::toNativeSeparators(usbDrive.path()));
    }

    void backupFolderThatCannotTakeBackupsIsRefused_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << u"/nonexistent/usb-drive"_s << u"第二备份文件夹“/nonexistent/usb-drive”不存在"_s;
        QTest::newRow("relative") << u"backup2"_s << u"不是完整路径"_s;
        // The test program's own executable stands for a path that is a file.
        QTest::newRow("a file") << QCoreApplication::applicationFilePath() << u"不是文件夹"_s;
#ifdef Q_OS_LINUX
        // Refuses every new file, even to root (CI's account).
        QTest::newRow("read-only") << u"/proc"_s << u"第二备份文件夹“/proc”无法写入："_s;
#endif
    }
    void backupFolderThatCannotTakeBackupsIsRefused()
    {
        QFETCH(QString, folder);
        QFETCH(QString, message);
        Fixture f;
        MessageBoxCatcher boxes;
        typeInto(f.dialog->hospitalEdit, u"某医院"_s);
        typeInto(f.dialog->backupFolderEdit, folder);
        QTest::mouseClick(f.dialog->saveSettingsButton, Qt::LeftButton);
        // Each unusable folder raises exactly one message, and its text must contain the expected
        // part.
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().at(0).contains(message), qPrintable(boxes.texts().at(0)));
        // Nothing of the row is stored, and the typing stays for a correction.
        QCOMPARE(f.stored(u"reportname"_s, u"backupdir"_s).toString(), QString());
        // The refusal stores nothing of the row, not even the hospital name, and the typed folder
        // stays in the box.
        QCOMPARE(f.stored(u"reportname"_s, u"hospital"_s).toString(), u"医院名称"_s);
        QCOMPARE(f.dialog->backupFolderEdit->text(), folder);
        // Emptying the box means no second folder, and saves.
        typeInto(f.dialog->backupFolderEdit, u" "_s);
        // A box holding a single space counts as empty, so this save succeeds with no new message
        // and stores the hospital name.
        QTest::mouseClick(f.dialog->saveSettingsButton, Qt::LeftButton);
        QCOMPARE(boxes.texts().size(), 1);
        QCOMPARE(f.stored(u"reportname"_s, u"hospital"_s).toString(), u"某医院"_s);
    }

    void pulledBackupDriveDoesNotKeepTheRestOfTheRowFromBeingSaved()
    {
        Fixture f;
        // Held by pointer so the folder can be deleted halfway through the test.
        auto usbDrive = std::make_unique<QTemporaryDir>();
        const QString folder = QDir::toNativeSeparators(usbDrive->path());
        f.dialog->setFolderChooser([&](const QString &) { return folder; });
        QTest::mouseClick(f.dialog->browseBackupFolderButton, Qt::LeftButton);
        QTest::mouseClick(f.dialog->saveSettingsButton, Qt::LeftButton);
        // Deleting the temporary folder removes the folder that was just saved.
        usbDrive.reset();

        MessageBoxCatcher boxes;
        typeInto(f.dialog->hospitalEdit, u"某医院"_s);
        // With the box unchanged and the stored folder gone, the save raises no message, stores
        // the hospital name and keeps the folder.
        QTest::mouseClick(f.dialog->saveSettingsButton, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(f.stored(u"reportname"_s, u"hospital"_s).toString(), u"某医院"_s);
        QCOMPARE(f.stored(u"reportname"_s, u"backupdir"_s).toString(), folder);
    }
};

QTEST_MAIN(TestSettingsDialog)
#include "test_settingsdialog.moc"

/*
 * Builds the settings window out of port, hospital, user, range and backup panels and connects
 * their buttons. bind ties the widgets to the store's settings, users and ranges datasets and
 * installs the settings checks. showEvent applies the session's rights each time the window is
 * shown. Button commands go through runCommand, which shows Error and std::exception as message
 * boxes. done cancels any pending edit on close, so no half-made change outlives the window.
 */
#include "settings/ui/settingsdialog.h"

#include "common/error.h"
#include "db/tables.h"
#include "link/comports.h"
#include "records/datastore.h"
#include "records/useraccounts.h"
#include "records/ui/datasetgrid.h"
#include "records/ui/fieldbinding.h"
#include "settings/settingsrules.h"
#include "settings/ui/logobox.h"
#include "settings/ui/passwordbinding.h"
#include "settings/ui/deltalimitsdialog.h"
#include "settings/ui/patientrangesdialog.h"
#include "settings/ui/portlistbox.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace cbc {

SettingsDialog::SettingsDialog(QWidget *parent)
    : QDialog(parent)
    , m_listPorts(EnumComPorts)
    , m_chooseFolder([this](const QString &start) {
        return QFileDialog::getExistingDirectory(this, u"选择第二备份文件夹"_s, start);
    })
{
    setObjectName(u"Form1"_s);
    setWindowTitle(u"Set"_s);
    QFont small = font();
    small.setPixelSize(12);
    setFont(small);
    setFixedSize(1040, 608);
    buildPortPanel();
    buildHospitalPanel();
    buildUserPanel();
    buildRangePanel();
    buildBackupPanel();
    // connectCommands runs after the build steps, because it connects the buttons they create.
    connectCommands();
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::done(int result)
{
    // Runs on accept and reject alike. Pending edits of all three datasets are cancelled before
    // the dialog finishes, so nothing typed and left unsaved stays pending.
    if (m_store) {
        for (Dataset *dataset : {&m_store->settings(), &m_store->users(), &m_store->ranges()})
            if (dataset->isEditing())
                dataset->cancel();
    }
    QDialog::done(result);
}

void SettingsDialog::connectCommands()
{
    connect(portBox, &PortListBox::aboutToDropDown, this, [this] { refreshPortList(); });
    connect(saveSettingsButton, &QPushButton::clicked, this, [this] { runCommand([this] { saveSettingsRow(); }); });
    connect(addUserButton, &QPushButton::clicked, this, [this] { runCommand([this] { addUser(); }); });
    connect(saveUserButton, &QPushButton::clicked, this, [this] { runCommand([this] { saveUser(); }); });
    connect(deleteUserButton, &QPushButton::clicked, this, [this] { runCommand([this] { deleteUser(); }); });
    connect(patientRangesButton, &QPushButton::clicked, this, [this] { runCommand([this] { openPatientRanges(); }); });
    connect(deltaLimitsButton, &QPushButton::clicked, this, [this] { runCommand([this] { openDeltaLimits(); }); });
    connect(editRangeButton, &QPushButton::clicked, this, [this] { runCommand([this] { editRange(); }); });
    connect(saveRangeButton, &QPushButton::clicked, this, [this] { runCommand([this] { saveRange(); }); });
    connect(browseBackupFolderButton, &QPushButton::clicked, this, [this] { chooseBackupFolder(); });
}

void SettingsDialog::bind(DataStore &store)
{
    m_store = &store;
    // The checks are installed before any widget is bound, so every post made from this dialog is
    // checked.
    installSettingsChecks(store);

    namespace Settings = tables::Settings;
    Dataset &settings = store.settings();
    new FieldBinding(settings, Settings::serialPort, portBox);
    new FieldBinding(settings, Settings::hospital, hospitalEdit);
    new FieldBinding(settings, Settings::title, reportTitleEdit);
    new FieldBinding(settings, Settings::markerPrefix, markerPrefixEdit);
    new FieldBinding(settings, Settings::backupFolder, backupFolderEdit);
    new FieldBinding(settings, Settings::printUnreviewed, printUnreviewedBox);
    logoBox->bind(settings, Settings::logo);

    namespace User = tables::User;
    Dataset &users = store.users();
    new FieldBinding(users, User::name, userNameEdit);
    new PasswordBinding(users, User::password, passwordEdit);
    new FieldBinding(users, User::rights, rightsEdit);
    // The password column is never given to the list, not even hidden. The columns are titled by
    // their stored names.
    userList = new DatasetGrid(users,
                               {{User::key, User::key, 60},
                                {User::name, User::name, 89},
                                {User::rights, User::rights, 89},
                                {User::staffNumber, User::staffNumber}},
                               m_userPanel);
    userList->setObjectName(u"DBGrid1"_s);
    userList->setGeometry(359, 8, 289, 201);
    // Column 3 is staffNumber, the fourth entry above. It is loaded into the list but hidden.
    userList->setColumnHidden(3, true);
    userList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    namespace Range = tables::Range;
    Dataset &ranges = store.ranges();
    new FieldBinding(ranges, Range::lower, lowerBoundEdit);
    new FieldBinding(ranges, Range::upper, upperBoundEdit);
    // The range list titles the lower and upper columns 最小值 and 最大值 instead of their stored names.
    rangeList = new DatasetGrid(ranges, {{Range::code, Range::code, 110}, {u"最小值"_s, Range::lower, 110}, {u"最大值"_s, Range::upper}},
                                m_rangePanel);
    rangeList->setObjectName(u"DBGrid2"_s);
    rangeList->setGeometry(1, 160, 343, 447);
    rangeList->horizontalHeader()->setStretchLastSection(true);
    rangeList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void SettingsDialog::showEvent(QShowEvent *event)
{
    // Rights are read again each time the window is shown, before it appears.
    applyRights();
    QDialog::showEvent(event);
}

namespace {

// Shows or hides the edit together with every label in the same parent that names it as its buddy,
// so no caption is left standing beside an empty place.
void setShownWithCaption(QLineEdit *edit, bool shown)
{
    edit->setVisible(shown);
    for (QLabel *caption : edit->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (caption->buddy() == edit)
            caption->setVisible(shown);
}

} // namespace

void SettingsDialog::applyRights()
{
    // Before bind there is no store, and the controls keep the state they were built with.
    if (!m_store)
        return;
    const Session &session = m_store->session();
    // ChangeSettings enables or disables whole panels. The user and range panels are not among
    // them and get their own rules below.
    for (QWidget *settingsPanel : {static_cast<QWidget *>(m_portPanel), static_cast<QWidget *>(m_hospitalPanel),
                                   static_cast<QWidget *>(m_backupPanel)})
        settingsPanel->setEnabled(session.may(Action::ChangeSettings));
    const bool changesRanges = session.may(Action::ChangeRanges);
    for (QWidget *rangeControl : {static_cast<QWidget *>(editRangeButton), static_cast<QWidget *>(saveRangeButton),
                                  static_cast<QWidget *>(lowerBoundEdit), static_cast<QWidget *>(upperBoundEdit)})
        rangeControl->setEnabled(changesRanges);
    const bool managesUsers = session.may(Action::ManageUsers);
    addUserButton->setVisible(managesUsers);
    deleteUserButton->setVisible(managesUsers);
    userNameEdit->setReadOnly(!managesUsers);
    rightsEdit->setReadOnly(!managesUsers);
    // The old password box is shown only to operators who cannot manage users. It is cleared on
    // every show, so an old password typed earlier does not remain.
    setShownWithCaption(oldPasswordEdit, !managesUsers);
    oldPasswordEdit->clear();
}

void SettingsDialog::runCommand(const std::function<void()> &command)
{
    try {
        command();
    } catch (const Error &e) {
        QMessageBox::critical(this, QApplication::applicationDisplayName(), e.text());
    } catch (const std::exception &e) {
        // The text of a std::exception is decoded as local 8-bit.
        QMessageBox::critical(this, QApplication::applicationDisplayName(), QString::fromLocal8Bit(e.what()));
    }
}

void SettingsDialog::refreshPortList()
{
    // The refill starts from the current entries. The entries are set even when an error comes
    // back, and the error is then shown as a warning.
    const PortListRefill refill = refillPortList(portBox->entries(), m_listPorts);
    portBox->setEntries(refill.entries);
    if (!refill.error.isEmpty())
        QMessageBox::warning(this, QApplication::applicationDisplayName(), refill.error);
}

void SettingsDialog::saveSettingsRow()
{
    Dataset &settings = m_store->settings();
    // The row is put into edit and posted at once. An Error from either step, such as a row the
    // checks refuse, reaches runCommand's message box.
    settings.edit();
    settings.post();
}

void SettingsDialog::addUser()
{
    m_store->users().insert();
    userNameEdit->setFocus();
}

void SettingsDialog::saveUser()
{
    // Without ManageUsers, saving means changing one's own password through UserAccounts, not
    // posting the row.
    if (!m_store->session().may(Action::ManageUsers)) {
        changeOwnPassword();
        return;
    }
    Dataset &users = m_store->users();
    users.edit();
    users.post();
}

void SettingsDialog::changeOwnPassword()
{
    // If this throws, the edit stays pending and both boxes keep their text, because the lines
    // below are skipped.
    UserAccounts(*m_store).changeOwnPassword(oldPasswordEdit->text(), passwordEdit->text());
    // The typed password started an edit of the row; the new one is stored, so nothing is pending.
    m_store->users().cancel();
    oldPasswordEdit->clear();
    passwordEdit->clear();
    QMessageBox::information(this, QApplication::applicationDisplayName(), u"密码已修改"_s);
}

void SettingsDialog::deleteUser()
{
    const auto answer = QMessageBox::information(this, QApplication::applicationDisplayName(), u"你真的想删除当前姓名吗?"_s,
                                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Only Yes deletes. No and Cancel both leave the row as it is.
    if (answer == QMessageBox::Yes)
        deleteCurrentUser(*m_store);
}

void SettingsDialog::editRange()
{
    m_store->ranges().edit();
}

void SettingsDialog::openPatientRanges()
{
    if (!m_store)
        return;
    // The dialog is modal, lives on the stack, and is destroyed when exec returns.
    PatientRangesDialog dialog(*m_store, this);
    dialog.exec();
}

void SettingsDialog::openDeltaLimits()
{
    if (!m_store)
        return;
    DeltaLimitsDialog dialog(*m_store, this);
    dialog.exec();
}

void SettingsDialog::saveRange()
{
    Dataset &ranges = m_store->ranges();
    ranges.edit();
    ranges.post();
}

void SettingsDialog::chooseBackupFolder()
{
    const QString current = backupFolderEdit->text().trimmed();
    // The folder dialog starts at the folder already entered, or at the home folder when none is
    // set.
    const QString chosen = m_chooseFolder(current.isEmpty() ? QDir::homePath() : current);
    if (chosen.isEmpty())
        return;
    // Put in as typing is, so the settings row starts an edit and 保存 stores (and checks) it.
    backupFolderEdit->selectAll();
    backupFolderEdit->insert(QDir::toNativeSeparators(chosen));
    backupFolderEdit->setFocus();
}

} // namespace cbc

#include "settings/ui/settingsdialog.h"

#include "common/error.h"
#include "link/comports.h"
#include "records/datastore.h"
#include "records/ui/datasetgrid.h"
#include "records/ui/fieldbinding.h"
#include "settings/settingsrules.h"
#include "settings/ui/logobox.h"
#include "settings/ui/passwordbinding.h"
#include "settings/ui/portlistbox.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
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
    connectCommands();
}

SettingsDialog::~SettingsDialog()
{
    if (m_store)
        m_store->ranges().setBeforePost({}); // the warning needs this dialog
}

void SettingsDialog::connectCommands()
{
    connect(portBox, &PortListBox::aboutToDropDown, this, [this] { refreshPortList(); });
    connect(saveSettingsButton, &QPushButton::clicked, this, [this] { runCommand([this] { saveSettingsRow(); }); });
    connect(addUserButton, &QPushButton::clicked, this, [this] { runCommand([this] { addUser(); }); });
    connect(saveUserButton, &QPushButton::clicked, this, [this] { runCommand([this] { saveUser(); }); });
    connect(deleteUserButton, &QPushButton::clicked, this, [this] { runCommand([this] { deleteUser(); }); });
    connect(editRangeButton, &QPushButton::clicked, this, [this] { runCommand([this] { editRange(); }); });
    connect(saveRangeButton, &QPushButton::clicked, this, [this] { runCommand([this] { saveRange(); }); });
    connect(browseBackupFolderButton, &QPushButton::clicked, this, [this] { chooseBackupFolder(); });
}

void SettingsDialog::bind(DataStore &store)
{
    m_store = &store;
    installSettingsChecks(store);
    store.ranges().setBeforePost([this] { warnAboutNonNumericBounds(); });

    Dataset &settings = store.settings();
    new FieldBinding(settings, u"coma1"_s, portBox);
    new FieldBinding(settings, u"hospital"_s, hospitalEdit);
    new FieldBinding(settings, u"reportname"_s, reportTitleEdit);
    new FieldBinding(settings, u"markerprefix"_s, markerPrefixEdit);
    new FieldBinding(settings, u"backupdir"_s, backupFolderEdit);
    logoBox->bind(settings, u"icon"_s);

    Dataset &users = store.users();
    new FieldBinding(users, u"姓名"_s, userNameEdit);
    new PasswordBinding(users, u"密码"_s, passwordEdit);
    new FieldBinding(users, u"权限"_s, rightsEdit);
    // The password column is never given to the list, not even hidden.
    userList = new DatasetGrid(users, {{u"ID"_s, u"ID"_s, 60}, {u"姓名"_s, u"姓名"_s, 89}, {u"权限"_s, u"权限"_s, 89}, {u"gonghao"_s, u"gonghao"_s}},
                              m_userPanel);
    userList->setObjectName(u"DBGrid1"_s);
    userList->setGeometry(359, 8, 289, 201);
    userList->setColumnHidden(3, true);
    userList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    Dataset &ranges = store.ranges();
    new FieldBinding(ranges, u"vv"_s, lowerBoundEdit);
    new FieldBinding(ranges, u"max"_s, upperBoundEdit);
    rangeList = new DatasetGrid(ranges, {{u"bioati"_s, u"bioati"_s, 110}, {u"最小值"_s, u"vv"_s, 110}, {u"最大值"_s, u"max"_s}},
                              m_rangePanel);
    rangeList->setObjectName(u"DBGrid2"_s);
    rangeList->setGeometry(1, 160, 343, 447);
    rangeList->horizontalHeader()->setStretchLastSection(true);
    rangeList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void SettingsDialog::runCommand(const std::function<void()> &command)
{
    try {
        command();
    } catch (const Error &e) {
        QMessageBox::critical(this, QApplication::applicationDisplayName(), e.text());
    } catch (const std::exception &e) {
        QMessageBox::critical(this, QApplication::applicationDisplayName(), QString::fromLocal8Bit(e.what()));
    }
}

void SettingsDialog::refreshPortList()
{
    const PortListRefill refill = refillPortList(portBox->entries(), m_listPorts);
    portBox->setEntries(refill.entries);
    if (!refill.error.isEmpty())
        QMessageBox::warning(this, QApplication::applicationDisplayName(), refill.error);
}

void SettingsDialog::saveSettingsRow()
{
    Dataset &settings = m_store->settings();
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
    Dataset &users = m_store->users();
    users.edit();
    users.post();
}

void SettingsDialog::deleteUser()
{
    const auto answer = QMessageBox::information(this, QApplication::applicationDisplayName(), u"你真的想删除当前姓名吗?"_s,
                                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        deleteCurrentUser(*m_store);
}

void SettingsDialog::editRange()
{
    m_store->ranges().edit();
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
    const QString chosen = m_chooseFolder(current.isEmpty() ? QDir::homePath() : current);
    if (chosen.isEmpty())
        return;
    // Put in as typing is, so the settings row starts an edit and 保存 stores (and checks) it.
    backupFolderEdit->selectAll();
    backupFolderEdit->insert(QDir::toNativeSeparators(chosen));
    backupFolderEdit->setFocus();
}

void SettingsDialog::warnAboutNonNumericBounds()
{
    const Dataset &ranges = m_store->ranges();
    const QString warning = nonNumericBoundWarning(ranges.text(u"vv"_s), ranges.text(u"max"_s));
    if (!warning.isEmpty())
        QMessageBox::warning(isVisible() ? this : parentWidget(), QApplication::applicationDisplayName(), warning);
}

} // namespace cbc

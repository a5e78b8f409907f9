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
    connectCommands();
}

SettingsDialog::~SettingsDialog()
{
    if (m_store)
        m_store->ranges().setBeforePost({}); // the warning needs this dialog
}

void SettingsDialog::connectCommands()
{
    connect(DBComboBox1, &PortListBox::aboutToDropDown, this, [this] { DBComboBox1DropDown(); });
    connect(Button1, &QPushButton::clicked, this, [this] { runCommand([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { runCommand([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { runCommand([this] { Button3Click(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { runCommand([this] { Button4Click(); }); });
    connect(Button5, &QPushButton::clicked, this, [this] { runCommand([this] { Button5Click(); }); });
    connect(Button6, &QPushButton::clicked, this, [this] { runCommand([this] { Button6Click(); }); });
}

void SettingsDialog::bind(DataStore &store)
{
    m_store = &store;
    installSettingsChecks(store);
    store.ranges().setBeforePost([this] { warnAboutNonNumericBounds(); });

    Dataset &settings = store.settings();
    new FieldBinding(settings, u"coma1"_s, DBComboBox1);
    new FieldBinding(settings, u"hospital"_s, DBLabeledEdit1);
    new FieldBinding(settings, u"reportname"_s, DBLabeledEdit2);
    new FieldBinding(settings, u"markerprefix"_s, markerPrefixEdit);
    DBImage1->bind(settings, u"icon"_s);

    Dataset &users = store.users();
    new FieldBinding(users, u"姓名"_s, DBLabeledEdit3);
    new PasswordBinding(users, u"密码"_s, DBLabeledEdit4);
    new FieldBinding(users, u"权限"_s, DBLabeledEdit5);
    // The password column is never given to the list, not even hidden.
    DBGrid1 = new DatasetGrid(users, {{u"ID"_s, u"ID"_s, 60}, {u"姓名"_s, u"姓名"_s, 89}, {u"权限"_s, u"权限"_s, 89}, {u"gonghao"_s, u"gonghao"_s}},
                              Panel3);
    DBGrid1->setObjectName(u"DBGrid1"_s);
    DBGrid1->setGeometry(359, 8, 289, 201);
    DBGrid1->setColumnHidden(3, true);
    DBGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    Dataset &ranges = store.ranges();
    new FieldBinding(ranges, u"vv"_s, DBLabeledEdit6);
    new FieldBinding(ranges, u"max"_s, DBLabeledEdit7);
    DBGrid2 = new DatasetGrid(ranges, {{u"bioati"_s, u"bioati"_s, 110}, {u"最小值"_s, u"vv"_s, 110}, {u"最大值"_s, u"max"_s}},
                              Panel4);
    DBGrid2->setObjectName(u"DBGrid2"_s);
    DBGrid2->setGeometry(1, 160, 343, 447);
    DBGrid2->horizontalHeader()->setStretchLastSection(true);
    DBGrid2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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

void SettingsDialog::DBComboBox1DropDown()
{
    const PortListRefill refill = refillPortList(DBComboBox1->entries(), m_listPorts);
    DBComboBox1->setEntries(refill.entries);
    if (!refill.error.isEmpty())
        QMessageBox::warning(this, QApplication::applicationDisplayName(), refill.error);
}

void SettingsDialog::Button1Click()
{
    Dataset &settings = m_store->settings();
    settings.edit();
    settings.post();
}

void SettingsDialog::Button2Click()
{
    m_store->users().insert();
    DBLabeledEdit3->setFocus();
}

void SettingsDialog::Button3Click()
{
    Dataset &users = m_store->users();
    users.edit();
    users.post();
}

void SettingsDialog::Button4Click()
{
    const auto answer = QMessageBox::information(this, QApplication::applicationDisplayName(), u"你真的想删除当前姓名吗?"_s,
                                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        deleteCurrentUser(*m_store);
}

void SettingsDialog::Button5Click()
{
    m_store->ranges().edit();
}

void SettingsDialog::Button6Click()
{
    Dataset &ranges = m_store->ranges();
    ranges.edit();
    ranges.post();
}

void SettingsDialog::warnAboutNonNumericBounds()
{
    const Dataset &ranges = m_store->ranges();
    const QString warning = nonNumericBoundWarning(ranges.text(u"vv"_s), ranges.text(u"max"_s));
    if (!warning.isEmpty())
        QMessageBox::warning(isVisible() ? this : parentWidget(), QApplication::applicationDisplayName(), warning);
}

} // namespace cbc

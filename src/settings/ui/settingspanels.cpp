// The four panels of the settings dialog, control by control at their fixed places.
#include "settings/ui/logobox.h"
#include "settings/ui/portlistbox.h"
#include "settings/ui/settingsdialog.h"
#include "settings/settingsrules.h"

#include "records/roles.h"

#include <QCheckBox>
#include <QCompleter>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// Height shared by every single-line box, so the edits in all panels and the port list line up.
constexpr int kEditHeight = 23;

// The frame is parented to the dialog, so Qt deletes it with the dialog, and the controls added to
// it later are placed in the frame's own coordinates.
QFrame *panel(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry(geometry);
    return frame;
}

QLabel *label(QWidget *parent, const QString &caption, int x, int y)
{
    auto *text = new QLabel(caption, parent);
    text->move(x, y);
    // Sizing the label to its caption here lets labeledEdit and buildBackupPanel read its height
    // and width right after creating it.
    text->adjustSize();
    return text;
}

// An edit box with its caption above it.
QLineEdit *labeledEdit(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    // The caption is made at y 0 only so that its size is known; the next line places it so its
    // bottom sits 3 pixels above the box. If the label is 16 high, a box at y 40 gets its caption
    // at 40 - 16 - 3 = 21.
    QLabel *text = label(parent, caption, geometry.x(), 0);
    text->move(geometry.x(), geometry.y() - text->height() - 3);
    text->setBuddy(edit);
    return edit;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry)
{
    auto *push = new QPushButton(caption, parent);
    push->setObjectName(name);
    push->setGeometry(geometry);
    // In a QDialog push buttons are auto-default, so Enter typed in an edit box would press one of
    // them; turning that off keeps Enter from setting off 保存 or 删除.
    push->setAutoDefault(false);
    return push;
}

} // namespace

void SettingsDialog::buildPortPanel()
{
    m_portPanel = panel(this, u"Panel1"_s, {8, 16, 209, 73});
    label(m_portPanel, u"串口"_s, 40, 32);
    portBox = new PortListBox(m_portPanel);
    portBox->setObjectName(u"DBComboBox1"_s);
    // Editable so a port that is not listed can still be typed; NoInsert keeps typed text out of
    // the list, which then holds only what refreshPortList fills in.
    portBox->setEditable(true);
    portBox->setInsertPolicy(QComboBox::NoInsert);
    // Wider than a COM name needs, so a device path such as /dev/ttyUSB0 shows whole.
    portBox->setGeometry(72, 29, 125, kEditHeight);
}

void SettingsDialog::buildHospitalPanel()
{
    // Runs from y 87 to 313, just above the user panel at 319.
    m_hospitalPanel = panel(this, u"Panel2"_s, {8, 87, 665, 226});
    hospitalEdit = labeledEdit(m_hospitalPanel, u"DBLabeledEdit1"_s, u"医院名称"_s, {56, 40, 385, kEditHeight});
    reportTitleEdit = labeledEdit(m_hospitalPanel, u"DBLabeledEdit2"_s, u"报告标题"_s, {56, 104, 385, kEditHeight});
    label(m_hospitalPanel, u"LOGO  "_s, 464, 16);
    logoBox = new LogoBox(m_hospitalPanel);
    logoBox->setObjectName(u"DBImage1"_s);
    logoBox->setGeometry(480, 37, 177, 140);
    logoBox->setToolTip(u"Ctrl+V 粘贴图片，Ctrl+C 复制，Ctrl+X 剪切，Esc 撤销未保存的更改"_s);
    saveSettingsButton = button(m_hospitalPanel, u"Button1"_s, u"保存"_s, {160, 149, 113, 36});
    // Read at the next Start, like the port; saved with the rest of the row by the button beside it.
    markerPrefixEdit = labeledEdit(m_hospitalPanel, u"markerPrefixEdit"_s, u"仪器标记前缀"_s, {296, 156, 145, kEditHeight});
    // Caps the length only; the tooltip below asks for exactly kMarkerPrefixLength characters, and
    // nothing in this box enforces that.
    markerPrefixEdit->setMaxLength(64);
    printUnreviewedBox = new QCheckBox(u"未审核的报告照常打印，不标“未审核”"_s, m_hospitalPanel);
    printUnreviewedBox->setObjectName(u"printUnreviewedBox"_s);
    printUnreviewedBox->setGeometry(56, 196, 385, 22);
    // The count in the tooltip comes from kMarkerPrefixLength, so the text follows the constant.
    markerPrefixEdit->setToolTip(u"分析仪数据块标记的前缀，正好 %1 个字符，下次“STart”时生效"_s.arg(kMarkerPrefixLength));
}

void SettingsDialog::buildUserPanel()
{
    m_userPanel = panel(this, u"Panel3"_s, {8, 319, 665, 225});
    label(m_userPanel, u"密码设置："_s, 24, 16);
    userNameEdit = labeledEdit(m_userPanel, u"DBLabeledEdit3"_s, u"姓名"_s, {56, 60, 121, kEditHeight});
    passwordEdit = labeledEdit(m_userPanel, u"DBLabeledEdit4"_s, u"密码"_s, {56, 112, 114, kEditHeight});
    rightsEdit = labeledEdit(m_userPanel, u"DBLabeledEdit5"_s, u"权限"_s, {216, 64, 121, kEditHeight});
    rightsEdit->setToolTip(u"管理员、检验或审核"_s);
    // The three choices are taken from roleText, so they read exactly as the role names there;
    // parenting the completer to the box deletes it with the box.
    auto *roles = new QCompleter(QStringList{roleText(Role::Administrator), roleText(Role::Technician), roleText(Role::Reviewer)},
                                 rightsEdit);
    // Unfiltered popup shows all three roles whatever has been typed, instead of only those
    // starting with the typed text.
    roles->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    rightsEdit->setCompleter(roles);
    // Asked only of a user who changes their own password; an administrator resets without it.
    oldPasswordEdit = labeledEdit(m_userPanel, u"oldPasswordEdit"_s, u"原密码"_s, {216, 112, 121, kEditHeight});
    oldPasswordEdit->setEchoMode(QLineEdit::Password);
    addUserButton = button(m_userPanel, u"Button2"_s, u"增加"_s, {48, 160, 75, 41});
    saveUserButton = button(m_userPanel, u"Button3"_s, u"保存"_s, {144, 160, 75, 41});
    deleteUserButton = button(m_userPanel, u"Button4"_s, u"删除"_s, {240, 160, 75, 41});
}

void SettingsDialog::buildRangePanel()
{
    // Pinned to the right edge using the dialog's width and height when this runs, so the dialog
    // must already have its size; the geometry is fixed here and does not follow later resizes.
    // With a width of 1024 the panel starts at x 679, clear of the other panels, which end at 8 +
    // 665 = 673.
    m_rangePanel = panel(this, u"Panel4"_s, {width() - 345, 0, 345, height()});
    patientRangesButton = button(m_rangePanel, u"patientRangesButton"_s, u"按性别和年龄的参考范围…"_s, {40, 16, 204, 25});
    deltaLimitsButton = button(m_rangePanel, u"deltaLimitsButton"_s, u"差值检查…"_s, {250, 16, 88, 25});
    editRangeButton = button(m_rangePanel, u"Button5"_s, u"编辑"_s, {40, 56, 75, 25});
    saveRangeButton = button(m_rangePanel, u"Button6"_s, u"保存"_s, {169, 56, 75, 25});
    lowerBoundEdit = labeledEdit(m_rangePanel, u"DBLabeledEdit6"_s, u"最小值"_s, {40, 112, 81, kEditHeight});
    upperBoundEdit = labeledEdit(m_rangePanel, u"DBLabeledEdit7"_s, u"最大值"_s, {167, 112, 82, kEditHeight});
}

void SettingsDialog::buildBackupPanel()
{
    // Placed below the user panel, which ends at 319 + 225 = 544.
    m_backupPanel = panel(this, u"backupPanel"_s, {8, 550, 665, 50});
    QLabel *caption = label(m_backupPanel, u"第二备份文件夹"_s, 16, 0);
    // Centres the caption in the 50-pixel panel: a label 16 high goes to y 17.
    caption->move(16, (50 - caption->height()) / 2);
    backupFolderEdit = new QLineEdit(m_backupPanel);
    backupFolderEdit->setObjectName(u"backupFolderEdit"_s);
    // The box starts 8 pixels after the caption, whose width depends on the font, so it is worked
    // out here rather than fixed.
    backupFolderEdit->setGeometry(caption->x() + caption->width() + 8, 13, 430, kEditHeight);
    backupFolderEdit->setPlaceholderText(u"未设置：只备份到数据文件夹的 backup"_s);
    backupFolderEdit->setToolTip(u"每天的自动备份另外复制一份到这里（另一块硬盘、U盘或网络共享），和医院名称一起按“保存”保存"_s);
    caption->setBuddy(backupFolderEdit);
    browseBackupFolderButton = button(m_backupPanel, u"browseBackupFolderButton"_s, u"浏览…"_s, {0, 11, 80, 27});
    // QRect::right() is x + width - 1. A caption at x 16 and 100 wide puts the box at 124 with
    // right edge 553, and the button at 563, ending at 643 inside the 665-wide panel.
    browseBackupFolderButton->move(backupFolderEdit->geometry().right() + 10, 11);
}

} // namespace cbc

// Start on a port the system refuses the user: the operator is told, below "通讯端口错误", that the
// user has no right to the port and how to grant it. Root may open any device whatever its mode, so
// when the test runs as root, Start runs in a child process as the user nobody.
#include "link/portaccess.h"
#include "link/serialcontrol.h"
#include "link/seriallink.h"
#include "pty.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr char kStartOption[] = "--start-on";

// The child's part: Start on the port as the window gives it, and print what the operator is told.
int startOnce(const QString &port)
{
    cbc::SerialLink link;
    cbc::SerialControl control(link, {{}, [] { return u"7"_s; }, [port] { return port; }});
    QString told;
    try {
        control.start();
    } catch (const cbc::StartRefusal &refusal) {
        told = refusal.text();
    }
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 2;
    out.write(told.toUtf8());
    return link.isOpen() ? 1 : 0;
}

} // namespace

class TestPortAccess : public QObject
{
    Q_OBJECT

private slots:
    void noAdviceWhereTheUserMayOpenThePort_data();
    void noAdviceWhereTheUserMayOpenThePort();
    void startOnARefusedPortSaysHowToGrantIt();
};

void TestPortAccess::noAdviceWhereTheUserMayOpenThePort_data()
{
    QTest::addColumn<bool>("usePty");
    QTest::addColumn<QString>("port");
    QTest::newRow("a terminal the user may read and write") << true << QString();
    QTest::newRow("a device that does not exist") << false << u"/dev/ttyNoSuchPort9"_s;
    QTest::newRow("a bare name of a device that does not exist") << false << u"ttyNoSuchPort9"_s;
}

void TestPortAccess::noAdviceWhereTheUserMayOpenThePort()
{
    QFETCH(bool, usePty);
    QFETCH(QString, port);
    Pty pty;
    if (usePty) {
        QVERIFY(pty.isValid());
        port = pty.devicePath();
    }
    QCOMPARE(cbc::portAccessAdvice(port), QString());
}

void TestPortAccess::startOnARefusedPortSaysHowToGrantIt()
{
    Pty pty;
    QVERIFY(pty.isValid());
    const QByteArray device = pty.devicePath().toLocal8Bit();

    // As Debian sets up a serial device: root's, group dialout, read and write for the group.
    const bool asRoot = ::geteuid() == 0;
    QString user;
    uid_t uid = 0;
    gid_t gid = 0;
    if (asRoot) {
        const group *dialout = ::getgrnam("dialout");
        const passwd *nobody = ::getpwnam("nobody");
        if (!dialout || !nobody)
            QSKIP("needs the group dialout and the user nobody");
        QCOMPARE(::chown(device.constData(), 0, dialout->gr_gid), 0);
        QCOMPARE(::chmod(device.constData(), 0660), 0);
        user = u"nobody"_s;
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    } else {
        // Not root: take the right away from the owner; dialout is then the group to name.
        QCOMPARE(::chmod(device.constData(), 0), 0);
        user = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    }

    // The child runs a copy of this program from a folder every user may enter.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(u"start-on-port"_s);
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                          | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                          | QFileDevice::ExeOther;
    QVERIFY(QFile::setPermissions(dir.path(), everyone));
    QVERIFY(QFile::setPermissions(program, everyone));

    QProcess child;
    child.setProgram(program);
    child.setArguments({QString::fromLatin1(kStartOption), pty.devicePath()});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (asRoot) {
        child.setChildProcessModifier([uid, gid] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(3);
        });
    }
    child.start();
    QVERIFY(child.waitForFinished(30'000));
    QCOMPARE(child.exitCode(), 0); // the port stayed closed

    const QStringList told = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n');
    QCOMPARE(told.first(), u"通讯端口错误"_s);
    const QString advice = told.mid(1).join(u'\n');
    QVERIFY2(advice.contains(u"当前用户 %1 没有打开串口 %2 的权限"_s.arg(user, pty.devicePath())), qPrintable(advice));
    QVERIFY2(advice.contains(u"sudo adduser %1 dialout"_s.arg(user)), qPrintable(advice));
    QVERIFY2(advice.contains(u"重新登录"_s), qPrintable(advice));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], kStartOption) == 0)
        return startOnce(QString::fromLocal8Bit(argv[2]));
    TestPortAccess test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_portaccess.moc"

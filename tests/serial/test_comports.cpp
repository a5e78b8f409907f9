// The port list: names sorted as text without regard to case.
#include "link/comports.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestComPorts : public QObject
{
    Q_OBJECT

private slots:
    void sortedAsText_data();
    void sortedAsText();
};

void TestComPorts::sortedAsText_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("sorted");

    // Compared as text, '1' comes before '2' in the fourth character, so COM10 falls between COM1
    // and COM2 rather than after COM2.
    QTest::newRow("COM10 before COM2") << QStringList{u"COM2"_s, u"COM10"_s, u"COM1"_s}
                                       << QStringList{u"COM1"_s, u"COM10"_s, u"COM2"_s};
    // With case ignored, 'ttys0' and 'ttyusb1' part at 's' before 'u', so TTYS0 sorts first even
    // though its letters are upper case.
    QTest::newRow("case does not count") << QStringList{u"ttyUSB1"_s, u"COM3"_s, u"com2"_s, u"TTYS0"_s}
                                         << QStringList{u"com2"_s, u"COM3"_s, u"TTYS0"_s, u"ttyUSB1"_s};
    // The two names are equal once case is ignored, so this row passes only if the sort keeps
    // their input order.
    QTest::newRow("names alike but for case keep their order") << QStringList{u"com1"_s, u"COM1"_s}
                                                               << QStringList{u"com1"_s, u"COM1"_s};
    QTest::newRow("no ports") << QStringList{} << QStringList{};
}

void TestComPorts::sortedAsText()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, sorted);

    QList<cbc::ComPort> ports;
    // Each port's second member is left empty because only the name decides the order.
    for (const QString &name : names)
        ports.append({name, {}});
    cbc::sortPortNames(ports);
    QStringList got;
    for (const cbc::ComPort &port : ports)
        got.append(port.name);
    QCOMPARE(got, sorted);
}

QTEST_GUILESS_MAIN(TestComPorts)
#include "test_comports.moc"

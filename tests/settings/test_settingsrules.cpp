// The rules behind the settings dialog, without its widgets: the port list, the marker prefix, the
// bound warning, the logo field and the checks on the settings row and the users.
#include "common/error.h"
#include "records/datastore.h"
#include "records/useraccounts.h"
#include "settings/logopicture.h"
#include "settings/portlist.h"
#include "settings/settingsrules.h"
#include "signedin.h"
#include "tempstore.h"

#include <QBuffer>
#include <QMimeData>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// A 40×20 picture, white with its left 20 columns red. Every decoding check below expects exactly
// this size back.
QImage sampleLogo()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y)
            image.setPixel(x, y, qRgb(200, 0, 0));
    return image;
}

// Writes the image into an in-memory buffer in the named format and returns the bytes. The result
// of save is not checked.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Counts the rows of the user table straight from the database, bypassing the dataset. Returns -1
// when the query fails or yields no row, so a failure never matches the expected counts of 1 or 2.
int userCount(TempStore &t)
{
    QSqlQuery q(t.store->database());
    return q.exec(u"SELECT COUNT(*) FROM mima"_s) && q.next() ? q.value(0).toInt() : -1;
}

} // namespace

class TestSettingsRules : public QObject
{
    Q_OBJECT

private slots:
    // The lister's result replaces the old entry. The order is text order without regard to case:
    // com10 sorts between COM1 and COM2 because '1' precedes '2', and it would sort after COM2 if
    // lowercase ranked above uppercase.
    void portListSortedAsText()
    {
        const auto refill = cbc::refillPortList({u"old"_s}, [] {
            return QStringList{u"COM2"_s, u"ttyUSB0"_s, u"com10"_s, u"COM1"_s};
        });
        QCOMPARE(refill.entries, QStringList({u"COM1"_s, u"com10"_s, u"COM2"_s, u"ttyUSB0"_s}));
        QVERIFY(refill.error.isEmpty());
    }

    // When the lister throws cbc::Error, the earlier entries stay. The error field holds a fixed
    // message rather than the exception's own text "no key".
    void portListKeepsItsEntriesWhenPortsCannotBeListed()
    {
        const auto refill = cbc::refillPortList({u"COM3"_s}, []() -> QStringList { throw cbc::Error(u"no key"_s); });
        QCOMPARE(refill.entries, QStringList{u"COM3"_s});
        QCOMPARE(refill.error, u"打开串口列表的注册表项出错"_s);
    }

    // Length is counted in characters with no trimming. Thirteen Chinese characters pass, a
    // trailing blank counts toward the thirteen, and an empty prefix fails.
    void markerPrefixMustHaveThirteenCharacters_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("13") << u"HEMA-ANALYZER"_s << true;
        QTest::newRow("13 Chinese") << u"血常规分析仪器标记前缀十三"_s << true;
        QTest::newRow("12") << u"HEMA-ANALYZE"_s << false;
        QTest::newRow("14") << u"HEMA-ANALYZERS"_s << false;
        QTest::newRow("13 with a trailing blank counted") << u"HEMA-ANALYZE "_s << true;
        QTest::newRow("empty") << QString() << false;
    }
    // A prefix is accepted exactly when markerPrefixProblem returns an empty string.
    void markerPrefixMustHaveThirteenCharacters()
    {
        QFETCH(QString, prefix);
        QFETCH(bool, accepted);
        QCOMPARE(cbc::markerPrefixProblem(prefix).isEmpty(), accepted);
    }

    // The bounds are parsed as numbers with a point as the decimal sign. Surrounding blanks and an
    // exponent (" 1e1 ") are allowed, and a comma decimal is not. Each bad bound is named with its
    // text in quotes. The upper bound must be strictly greater, so 4 against 4.0 is a warning.
    void boundProblemNamesTheBounds_data()
    {
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QStringList>("named");
        QTest::newRow("numbers") << u"4.0"_s << u" 1e1 "_s << QStringList{};
        QTest::newRow("comma decimal") << u"4,0"_s << u"10"_s << QStringList{u"最小值“4,0”"_s};
        QTest::newRow("upper empty") << u"4"_s << QString() << QStringList{u"最大值“”"_s};
        QTest::newRow("both") << u"x"_s << u"y"_s << QStringList{u"最小值“x”"_s, u"最大值“y”"_s};
        QTest::newRow("upper below lower") << u"10.0"_s << u"4.0"_s << QStringList{u"最大值“4.0”不大于最小值“10.0”"_s};
        QTest::newRow("upper equal to lower") << u"4"_s << u"4.0"_s << QStringList{u"最大值“4.0”不大于最小值“4”"_s};
    }
    // Only containment of each expected part is checked. An empty list means the warning must be
    // empty.
    void boundProblemNamesTheBounds()
    {
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        QFETCH(QStringList, named);
        const QString warning = cbc::boundProblem(lower, upper);
        QCOMPARE(warning.isEmpty(), named.isEmpty());
        for (const QString &part : named)
            QVERIFY2(warning.contains(part), qPrintable(warning));
    }

    // The PNG written by logoFieldValue, BMP bytes and JPEG bytes all decode to the 40×20 picture.
    // Empty or unreadable bytes give a null image.
    void logoIsStoredAsPngAndEarlierFormatsStillLoad_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("shows");
        const QImage logo = sampleLogo();
        QTest::newRow("png") << cbc::logoFieldValue(logo) << true;
        QTest::newRow("bitmap of an earlier installation") << encoded(logo, "BMP") << true;
        QTest::newRow("jpeg") << encoded(logo, "JPG") << true;
        QTest::newRow("nothing") << QByteArray() << false;
        QTest::newRow("not a picture") << QByteArray("\x01\x02garbage") << false;
    }
    void logoIsStoredAsPngAndEarlierFormatsStillLoad()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, shows);
        const QImage picture = cbc::logoFromField(stored);
        QCOMPARE(!picture.isNull(), shows);
        if (shows)
            QCOMPARE(picture.size(), QSize(40, 20));
    }

    // The stored value begins with the PNG signature. A null image is stored as an empty array.
    void logoFieldValueIsPng()
    {
        QVERIFY(cbc::logoFieldValue(sampleLogo()).startsWith("\x89PNG"));
        QVERIFY(cbc::logoFieldValue(QImage()).isEmpty());
    }

    // The clipboard is tried in this order: image data, then the bytes of any format decoded
    // whatever its type name (PNG bytes here under a made-up type), then a copied local file.
    // Plain text yields a null image.
    void clipboardPictureBitmapFirstThenAnyFormatThenFile()
    {
        const QImage logo = sampleLogo();
        QMimeData bitmap;
        bitmap.setImageData(logo);
        QCOMPARE(cbc::pictureFromClipboard(&bitmap).size(), logo.size());

        QMimeData gif;
        gif.setData(u"image/gif-or-whatever"_s, encoded(logo, "PNG"));
        QCOMPARE(cbc::pictureFromClipboard(&gif).size(), logo.size());

        QTemporaryDir dir;
        const QString file = dir.filePath(u"logo.bmp"_s);
        QVERIFY(logo.save(file));
        QMimeData copiedFile;
        copiedFile.setUrls({QUrl::fromLocalFile(file)});
        QCOMPARE(cbc::pictureFromClipboard(&copiedFile).size(), logo.size());

        QMimeData text;
        text.setText(u"not a picture"_s);
        QVERIFY(cbc::pictureFromClipboard(&text).isNull());
    }

    // With the checks installed, posting a five-character prefix throws and keeps the row pending.
    // The corrected thirteen-character value then posts and is read back from the reportname
    // table.
    void settingsRowRefusesAMarkerPrefixOfAnotherLength()
    {
        TempStore t;
        signInAs(*t.store, u"管理"_s);
        cbc::installSettingsChecks(*t.store);
        cbc::Dataset &settings = t.store->settings();
        settings.setValue(u"markerprefix"_s, u"SHORT"_s);
        QVERIFY_THROWS_EXCEPTION(cbc::Error, settings.post());
        QVERIFY(settings.isEditing()); // stays pending for the operator to correct
        settings.setValue(u"markerprefix"_s, u"ANALYZER-0042"_s);
        settings.post();
        QSqlQuery stored(t.store->database());
        QVERIFY(stored.exec(u"SELECT markerprefix FROM reportname"_s) && stored.next());
        QCOMPARE(stored.value(0).toString(), u"ANALYZER-0042"_s);
    }

    // A user named admin exists before each row. A missing password, that taken name, or a name of
    // blanks only is refused.
    void newUserNeedsAPasswordAndAFreeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("stored");
        QTest::newRow("fine") << u"新人"_s << u"pw"_s << true;
        QTest::newRow("no password") << u"新人"_s << QString() << false;
        QTest::newRow("name taken") << u"admin"_s << u"pw"_s << false;
        QTest::newRow("blank name") << u"  "_s << u"pw"_s << false;
    }
    void newUserNeedsAPasswordAndAFreeName()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, stored);
        TempStore t;
        cbc::UserAccounts(*t.store).addUser(u"admin"_s, u"Secret-1"_s);
        signInAs(*t.store, u"管理"_s);
        cbc::installSettingsChecks(*t.store);
        cbc::Dataset &users = t.store->users();
        users.insert();
        users.setValue(u"姓名"_s, name);
        // The hashed password is set only when one is given, so the no-password row leaves the
        // field unset.
        if (!password.isEmpty())
            users.setValue(u"密码"_s, cbc::passwords::hash(password));
        if (stored) {
            users.post();
        } else {
            QVERIFY_THROWS_EXCEPTION(cbc::Error, users.post());
            QVERIFY(users.isEditing());
            // Moving to another row would post it as well: refused the same way.
            QVERIFY_THROWS_EXCEPTION(cbc::Error, users.first());
        }
        // The count is 2 when the new user is stored next to admin, and 1 when only admin remains.
        QCOMPARE(userCount(t), stored ? 2 : 1);
    }

    void renamingOntoAnotherUsersNameIsRefused()
    {
        TempStore t;
        signInAs(*t.store, u"管理"_s);
        cbc::UserAccounts(*t.store).addUser(u"admin"_s, u"Admin-pw1"_s);
        cbc::UserAccounts(*t.store).addUser(u"护士"_s, u"Nurse-pw1"_s);
        cbc::installSettingsChecks(*t.store);
        cbc::Dataset &users = t.store->users();
        // Closing and reopening makes the dataset read the table again after the users were added.
        users.close();
        users.open();
        users.moveTo(1);
        users.setValue(u"姓名"_s, u"admin"_s);
        // Taking the name of another user is refused.
        QVERIFY_THROWS_EXCEPTION(cbc::Error, users.post());
        users.setValue(u"姓名"_s, u"护士长"_s);
        users.post();
        // A row whose name stays is saved even where an older database holds that name twice.
        cbc::execSql(t.store->database(), u"INSERT INTO mima (\"姓名\", \"密码\") VALUES ('admin', 'x')"_s);
        users.first();
        users.setValue(u"权限"_s, u"管理员"_s);
        // Only the rights field changes here, and the save succeeds even though two rows are now
        // named admin.
        users.post();
    }

    void lastUserIsNeverDeleted()
    {
        TempStore t;
        cbc::UserAccounts(*t.store).addUser(u"admin"_s, u"Admin-pw1"_s, u"管理员"_s);
        signInAs(*t.store, u"管理"_s);
        cbc::UserAccounts(*t.store).addUser(u"护士"_s, u"Nurse-pw1"_s);
        cbc::Dataset &users = t.store->users();
        // After a login the dataset holds only the logged-in user's rows; the table counts.
        QVERIFY(cbc::UserAccounts(*t.store).checkLogin(u"护士"_s, u"Nurse-pw1"_s));
        // After the nurse's login the dataset shows one row, the nurse's. The deletion below
        // removes that row.
        QCOMPARE(users.rowCount(), 1);
        signInAs(*t.store, u"管理"_s); // an administrator removes the nurse who left
        cbc::deleteCurrentUser(*t.store);
        QCOMPARE(userCount(t), 1);
        // Reopening over the whole table leaves the single remaining user current. Deleting it
        // must throw and leave the count at 1.
        users.setStatement(u"select * from  mima"_s);
        users.open();
        QVERIFY_THROWS_EXCEPTION(cbc::Error, cbc::deleteCurrentUser(*t.store));
        QCOMPARE(userCount(t), 1);
        // A new row never stored is only discarded.
        users.insert();
        cbc::deleteCurrentUser(*t.store);
        QVERIFY(!users.isEditing());
        QCOMPARE(userCount(t), 1);
    }
};

// Runs every private slot as a test function, with each _data slot supplying the rows for the slot
// of the same name.
QTEST_MAIN(TestSettingsRules)
#include "test_settingsrules.moc"

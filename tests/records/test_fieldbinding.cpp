/*
 * Tests how a FieldBinding ties a line edit or a combo box to one field of the case-record
 * dataset. The widget shows the current row's value, and typing puts the dataset into Edit, or
 * into Insert on an empty list. Posting, moving to another row or closing then decides what
 * becomes of the typed text. Most tests close and reopen the dataset after posting, so they read
 * what was stored rather than what the widget shows.
 */
#include "caserecords.h"
#include "records/datastore.h"
#include "records/ui/fieldbinding.h"
#include "tempstore.h"

#include "common/error.h"

#include <QComboBox>
#include <QLocale>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

class TestFieldBinding : public QObject
{
    Q_OBJECT

private slots:
    void boxFollowsTheCurrentRow()
    {
        TempStore t;
        cbc::Dataset &cases = t.store->caseRecords();
        cases.open();
        caserecords::post(cases, u"甲"_s);
        caserecords::post(cases, u"乙"_s);
        QLineEdit edit;
        new cbc::FieldBinding(cases, u"name"_s, &edit);
        // Binding after both posts shows the last posted row, which is current at that point.
        QCOMPARE(edit.text(), u"乙"_s);
        cases.first();
        QCOMPARE(edit.text(), u"甲"_s);
        cases.close();
        // Closing the dataset blanks the box instead of leaving the last row's text.
        QCOMPARE(edit.text(), QString());
    }

    void typingStartsAnEditAndPostTakesTheText()
    {
        TempStore t;
        cbc::Dataset &cases = t.store->caseRecords();
        cases.open();
        caserecords::post(cases, u"old"_s);
        QLineEdit edit;
        QComboBox sex;
        sex.setEditable(true);
        sex.addItems({u"男"_s, u"女"_s, u"其它"_s});
        new cbc::FieldBinding(cases, u"name"_s, &edit);
        new cbc::FieldBinding(cases, u"sex"_s, &sex);
        // keyClicks types after the existing text, so the stored name becomes the old name
        // followed by these characters.
        QTest::keyClicks(&edit, u"er"_s);
        QCOMPARE(cases.state(), cbc::Dataset::State::Edit);
        sex.setCurrentIndex(1);
        // setCurrentIndex does not emit activated, so the test emits it the way a user's pick from
        // the list would.
        emit sex.activated(1);
        cases.post();
        cases.close();
        cases.open();
        QCOMPARE(cases.text(u"name"_s), u"older"_s);
        QCOMPARE(cases.text(u"sex"_s), u"女"_s);
    }

    void typedTextIsPostedWhenTheRowMoves()
    {
        TempStore t;
        cbc::Dataset &cases = t.store->caseRecords();
        cases.open();
        caserecords::post(cases, u"a"_s);
        caserecords::post(cases, u"b"_s);
        QLineEdit edit;
        new cbc::FieldBinding(cases, u"keshi"_s, &edit);
        cases.first();
        QTest::keyClicks(&edit, u"ICU"_s);
        // Moving to the next row posts the typed text first; that row's field is empty, and going
        // back shows the text kept on the first row.
        cases.next();
        QCOMPARE(edit.text(), QString());
        cases.first();
        QCOMPARE(edit.text(), u"ICU"_s);
    }

    // On a list without rows the first keystroke starts a new row; nothing typed may be lost to it.
    void typingOnAnEmptyListKeepsEveryCharacter_data()
    {
        QTest::addColumn<bool>("combo");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("typed into an edit box") << false << u"name"_s << u"abc"_s;
        QTest::newRow("typed into a combo box") << true << u"keshi"_s << u"ICU"_s;
        QTest::newRow("chosen in a combo box") << true << u"sex"_s << u"女"_s;
    }
    void typingOnAnEmptyListKeepsEveryCharacter()
    {
        QFETCH(bool, combo);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        TempStore t;
        cbc::Dataset &cases = t.store->caseRecords();
        cases.open();
        QLineEdit other; // a second bound box, blanked for the new row
        new cbc::FieldBinding(cases, u"blh"_s, &other);
        QLineEdit edit;
        QComboBox box;
        box.setEditable(true);
        box.addItems({u"男"_s, u"女"_s, u"其它"_s});
        if (combo) {
            new cbc::FieldBinding(cases, field, &box);
            // The editable combo starts out showing its first item; clearing it makes the typed or
            // chosen text the whole value.
            box.setCurrentText(QString());
            if (field == u"sex"_s) {
                box.setCurrentIndex(1);
                emit box.activated(1);
            } else {
                QTest::keyClicks(box.lineEdit(), expected);
            }
        } else {
            new cbc::FieldBinding(cases, field, &edit);
            QTest::keyClicks(&edit, expected);
        }
        // The first keystroke or pick starts an insert; a row count of 1 after reopening shows
        // that later keystrokes went into that same row.
        QCOMPARE(cases.state(), cbc::Dataset::State::Insert);
        cases.post();
        cases.close();
        cases.open();
        QCOMPARE(cases.rowCount(), 1);
        QCOMPARE(cases.text(field), expected);
    }

    void dateBoxReadsAndShowsTheShortDateFormat()
    {
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        TempStore t;
        cbc::Dataset &cases = t.store->caseRecords();
        cases.open();
        cases.insert();
        cases.setValue(u"date"_s, QDate(2026, 12, 1));
        cases.post();
        QLineEdit dateBox;
        new cbc::FieldBinding(cases, u"date"_s, &dateBox);
        // The box shows the locale's short format, while the stored text read after post is in ISO
        // form.
        QCOMPARE(dateBox.text(), u"2026/12/1"_s);
        dateBox.clear();
        QTest::keyClicks(&dateBox, u"2026/3/5"_s);
        cases.post();
        QCOMPARE(cases.text(u"date"_s), u"2026-03-05"_s);
        QCOMPARE(dateBox.text(), u"2026/3/5"_s);

        dateBox.clear();
        QTest::keyClicks(&dateBox, u"5 March"_s);
        // Text that is not a short date makes post throw cbc::Error; the dataset stays in Edit and
        // the box keeps the text so it can be corrected.
        QVERIFY_THROWS_EXCEPTION(cbc::Error, cases.post());
        QCOMPARE(cases.state(), cbc::Dataset::State::Edit);
        QCOMPARE(dateBox.text(), u"5 March"_s);
    }

    void closingDiscardsTypedText()
    {
        TempStore t;
        cbc::Dataset &cases = t.store->caseRecords();
        cases.open();
        caserecords::post(cases, u"kept"_s);
        QLineEdit edit;
        new cbc::FieldBinding(cases, u"name"_s, &edit);
        QTest::keyClicks(&edit, u"x"_s);
        cases.close();
        cases.open();
        // The typed character is dropped on close, so the reopened row shows the stored name.
        QCOMPARE(edit.text(), u"kept"_s);
    }
};

QTEST_MAIN(TestFieldBinding)
#include "test_fieldbinding.moc"

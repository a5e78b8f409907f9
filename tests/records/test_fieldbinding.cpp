#include "records/datastore.h"
#include "records/ui/fieldbinding.h"
#include "tempstore.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

class TestFieldBinding : public QObject
{
    Q_OBJECT

    static void addCase(cbc::Dataset &cases, const QString &name)
    {
        cases.insert();
        cases.setValue(u"name"_s, name);
        cases.post();
    }

private slots:
    void boxFollowsTheCurrentRow()
    {
        TempStore t;
        cbc::Dataset &cases = t.store->caseRecords();
        cases.open();
        addCase(cases, u"甲"_s);
        addCase(cases, u"乙"_s);
        QLineEdit edit;
        new cbc::FieldBinding(cases, u"name"_s, &edit);
        QCOMPARE(edit.text(), u"乙"_s);
        cases.first();
        QCOMPARE(edit.text(), u"甲"_s);
        cases.close();
        QCOMPARE(edit.text(), QString());
    }

    void typingStartsAnEditAndPostTakesTheText()
    {
        TempStore t;
        cbc::Dataset &cases = t.store->caseRecords();
        cases.open();
        addCase(cases, u"old"_s);
        QLineEdit edit;
        QComboBox sex;
        sex.setEditable(true);
        sex.addItems({u"男"_s, u"女"_s, u"其它"_s});
        new cbc::FieldBinding(cases, u"name"_s, &edit);
        new cbc::FieldBinding(cases, u"sex"_s, &sex);
        QTest::keyClicks(&edit, u"er"_s);
        QCOMPARE(cases.state(), cbc::Dataset::State::Edit);
        sex.setCurrentIndex(1);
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
        addCase(cases, u"a"_s);
        addCase(cases, u"b"_s);
        QLineEdit edit;
        new cbc::FieldBinding(cases, u"keshi"_s, &edit);
        cases.first();
        QTest::keyClicks(&edit, u"ICU"_s);
        cases.next();
        QCOMPARE(edit.text(), QString());
        cases.first();
        QCOMPARE(edit.text(), u"ICU"_s);
    }

    void closingDiscardsTypedText()
    {
        TempStore t;
        cbc::Dataset &cases = t.store->caseRecords();
        cases.open();
        addCase(cases, u"kept"_s);
        QLineEdit edit;
        new cbc::FieldBinding(cases, u"name"_s, &edit);
        QTest::keyClicks(&edit, u"x"_s);
        cases.close();
        cases.open();
        QCOMPARE(edit.text(), u"kept"_s);
    }
};

QTEST_MAIN(TestFieldBinding)
#include "test_fieldbinding.moc"

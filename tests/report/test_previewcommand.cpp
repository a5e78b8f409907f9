#include "badtemplates.h"
#include "messageboxcatcher.h"
#include "records/datastore.h"
#include "report/ui/reportpreview.h"
#include "samplehistograms.h"
#include "tempstore.h"
#include "app/ui/maintoolbar.h"
#include "app/ui/mainwindow.h"

#include <QAction>
#include <QTest>

using namespace Qt::StringLiterals;

// 打印预览 in the main window: chart pictures, template, then the modal preview of the current case
// record with the result items the grid shows.
class TestPreviewCommand : public QObject
{
    Q_OBJECT

    // A data folder that has only its database: no data/ folder and no template yet.
    struct Rig
    {
        TempStore t;
        cbc::DataFolder folder{t.dir.path()};
        cbc::MainWindow window{folder};

        Rig()
        {
            QSqlDatabase db = t.store->database();
            QSqlQuery q = cbc::execSql(db, u"INSERT INTO x (name, date) VALUES ('白血明', :today) RETURNING no"_s,
                                       {{u":today"_s, QDate::currentDate().toString(Qt::ISODate)}});
            q.next();
            const cbc::HistogramTexts texts = sample::texts();
            q = cbc::execSql(db, u"INSERT INTO shuju (hao, \"RBC\", \"PLT\", \"WBC\") VALUES (:hao, :rbc, :plt, :wbc) RETURNING id"_s,
                             {{u":hao"_s, q.value(0).toString()}, {u":rbc"_s, texts.rbc}, {u":plt"_s, texts.plt},
                              {u":wbc"_s, texts.wbc}});
            q.next();
            const QString setId = q.value(0).toString();
            for (int n = 0; n < 20; ++n) {
                cbc::execSql(db, u"INSERT INTO bl_suju (hao, name, jiegou) VALUES (:hao, :code, :value)"_s,
                             {{u":hao"_s, setId}, {u":code"_s, u"C%1"_s.arg(n)}, {u":value"_s, QString::number(n)}});
            }
            window.attach(t.store.get(), nullptr, nullptr, nullptr);
            window.resize(1600, 1000);
            window.startSession();
        }

        // Runs 打印预览; returns the preview's page text, or nothing when no preview opened.
        QString preview()
        {
            QString pageText;
            QTimer closer;
            closer.setInterval(10);
            QObject::connect(&closer, &QTimer::timeout, [&] {
                if (auto *preview = qobject_cast<cbc::ReportPreview *>(QApplication::activeModalWidget())) {
                    pageText = preview->prepared().pageText(0);
                    QVERIFY(preview->windowState() & Qt::WindowMaximized);
                    QCOMPARE(preview->zoomPercent(), 100.0);
                    preview->accept();
                }
            });
            closer.start();
            window.toolBar()->printPreviewAction->trigger();
            return pageText;
        }
    };

private slots:
    void previewsTheCurrentCaseRecord()
    {
        Rig rig;
        QVERIFY(rig.window.toolBar()->printPreviewAction->isEnabled());
        MessageBoxCatcher boxes;
        const QString text = rig.preview();
        QVERIFY2(text.contains(u"白血明"_s), qPrintable(text));
        QVERIFY(text.contains(u"C19\t19"_s));
        // The missing template was named, and the built-in layout used.
        QCOMPARE(boxes.texts(), QStringList{u"报表模板 %1 不存在，使用内置的报表格式"_s.arg(QDir::toNativeSeparators(rig.folder.reportTemplate()))});
        // The data folder was created for the pictures: PLT, RBC, WBC.
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(QImage(rig.folder.chartPicture(n)).size(), QImage(rig.folder.chartPicture(1)).size());
    }

    void aPictureThatCannotBeWrittenOpensNoPreview()
    {
        Rig rig;
        QVERIFY(QDir().mkpath(rig.folder.chartPicture(1))); // a folder where p1.bmp belongs
        MessageBoxCatcher boxes;
        QCOMPARE(rig.preview(), QString());
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().first().contains(QDir::toNativeSeparators(rig.folder.chartPicture(1))),
                 qPrintable(boxes.texts().first()));
    }

    // A template number that cannot lay out a page is refused naming the object: no preview opens.
    void templateNumbersThatCannotLayOutAPage_data() { badtemplates::addRows(); }
    void templateNumbersThatCannotLayOutAPage()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, object);
        Rig rig;
        QVERIFY(QDir().mkpath(QFileInfo(rig.folder.reportTemplate()).absolutePath()));
        QFile file(rig.folder.reportTemplate());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(xml);
        file.close();
        MessageBoxCatcher boxes;
        QCOMPARE(rig.preview(), QString());
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().first().contains(object), qPrintable(boxes.texts().first()));
    }
};

QTEST_MAIN(TestPreviewCommand)
#include "test_previewcommand.moc"

#include "windowrig.h"

// Waits on the real one-second timer of the window.
class TestWindowTimer : public QObject
{
    Q_OBJECT

private slots:
    // The one-second timer of the window runs the stages by itself.
    void timerRunsTheStages()
    {
        WindowRig w;
        w.window.station().driver().receiveChunk(Fixture::get().bytes);
        QTRY_COMPARE_WITH_TIMEOUT(w.count(u"SELECT count(*) FROM bl_suju"_s), 20, 15000);
    }
};

QTEST_MAIN(TestWindowTimer)
#include "test_windowtimer.moc"

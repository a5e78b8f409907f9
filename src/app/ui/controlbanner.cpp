/*
 * Turns the open control rejections in the database into a red, word-wrapped banner. It keeps no
 * state of its own, so refresh must be called again whenever a control run arrives or a corrective
 * action is stored.
 */
#include "app/ui/controlbanner.h"

#include "records/controllots.h"
#include "records/controlruns.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace cbc {

ControlBanner::ControlBanner(Database &db, QWidget *parent)
    : QLabel(parent)
    , m_db(db)
{
    setObjectName(u"controlBanner"_s);
    setWordWrap(true);
    setStyleSheet(u"QLabel { background: #c00000; color: white; font-weight: bold; padding: 6px; }"_s);
    hide();
}

void ControlBanner::refresh()
{
    const QList<ControlRun> open = ControlRunRepository(m_db).openRejections();
    if (open.isEmpty()) {
        hide();
        return;
    }
    ControlLotRepository lots(m_db);
    QStringList runs;
    // Lists only the last three entries. With 5 open, mid(2) gives entries 2 to 4; with 2, max
    // keeps the start at 0 and both show. A lot that is not found leaves its number empty rather
    // than failing.
    for (const ControlRun &run : open.mid(std::max<qsizetype>(0, open.size() - 3))) {
        const std::optional<ControlLot> lot = lots.lot(run.lotId);
        runs << u"批号 %1 水平 %2（%3）%4"_s.arg(lot ? lot->lot : QString(), run.level,
                                              run.receivedAt.toString(u"MM-dd HH:mm"_s), run.rules);
    }
    setText(u"质控失控：%1。请审核或管理员在“质控”页记录纠正措施；在此之前检测的病人结果标记为“质控失控期间检测”。"_s.arg(
        runs.join(u"；"_s)));
    show();
}

} // namespace cbc

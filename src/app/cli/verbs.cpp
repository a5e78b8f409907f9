/*
 * Puts every verb into one list, built the first time verbs() is called; the list's order is the
 * order --help shows.
 */
#include "app/cli/verb.h"

namespace cbc {

Verb initVerb();
Verb replayVerb();
Verb receiveVerb();
Verb reportVerb();
Verb backupVerb();
Verb checkVerb();
Verb restoreVerb();
Verb historyVerb();
Verb reviewVerb();
Verb qcLotVerb();
Verb qcReportVerb();
Verb outboxVerb();
Verb sendVerb();
Verb exportVerb();
Verb rangesVerb();
Verb trendVerb();

const QList<Verb> &verbs()
{
    // This static is local to the function, so each verb factory runs once, on first use.
    static const QList<Verb> all{
        initVerb(),
        replayVerb(),
        receiveVerb(),
        reportVerb(),
        backupVerb(),
        checkVerb(),
        restoreVerb(),
        historyVerb(),
        reviewVerb(),
        qcLotVerb(),
        qcReportVerb(),
        outboxVerb(),
        sendVerb(),
        exportVerb(),
        rangesVerb(),
        trendVerb(),
    };
    return all;
}

} // namespace cbc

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

const QList<Verb> &verbs()
{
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
    };
    return all;
}

} // namespace cbc

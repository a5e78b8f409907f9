#include "app/cli/verb.h"

namespace cbc {

Verb initVerb();
Verb replayVerb();
Verb receiveVerb();
Verb reportVerb();
Verb historyVerb();

const QList<Verb> &verbs()
{
    static const QList<Verb> all{
        initVerb(),
        replayVerb(),
        receiveVerb(),
        reportVerb(),
        historyVerb(),
    };
    return all;
}

} // namespace cbc

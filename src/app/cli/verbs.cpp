#include "app/cli/verb.h"

namespace cbc {

Verb initVerb();
Verb replayVerb();
Verb receiveVerb();
Verb reportVerb();

const QList<Verb> &verbs()
{
    static const QList<Verb> all{
        initVerb(),
        replayVerb(),
        receiveVerb(),
        reportVerb(),
    };
    return all;
}

} // namespace cbc

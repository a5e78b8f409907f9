#include "cli/verb.h"

namespace cbc {

Verb initVerb();
Verb replayVerb();
Verb receiveVerb();

const QList<Verb> &verbs()
{
    static const QList<Verb> all{
        initVerb(),
        replayVerb(),
        receiveVerb(),
    };
    return all;
}

} // namespace cbc

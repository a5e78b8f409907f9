#include "cli/verb.h"

namespace cbc {

Verb initVerb();
Verb replayVerb();

const QList<Verb> &verbs()
{
    static const QList<Verb> all{
        initVerb(),
        replayVerb(),
    };
    return all;
}

} // namespace cbc

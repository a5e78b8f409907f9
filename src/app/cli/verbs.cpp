#include "cli/verb.h"

namespace cbc {

Verb initVerb();

const QList<Verb> &verbs()
{
    static const QList<Verb> all{
        initVerb(),
    };
    return all;
}

} // namespace cbc

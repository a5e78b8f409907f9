#pragma once

class QCoreApplication;

namespace cbc {

// Qt's own texts speak Chinese like the rest: the dialogs and buttons (Yes/No, OK, Cancel, the print
// dialogs) and the command line's usage and option errors.
void installChineseTranslations(QCoreApplication &app);

} // namespace cbc

#pragma once

class QApplication;

namespace cbc {

// Qt's own dialogs and buttons (Yes/No, OK, Cancel, the print dialogs) speak Chinese like the rest.
void installChineseTranslations(QApplication &app);

} // namespace cbc

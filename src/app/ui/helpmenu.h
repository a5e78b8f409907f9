#pragma once

#include <QString>

class QAction;
class QMainWindow;

namespace cbc {

// The 帮助 menu: the operator's guide (F1) and the about box.
void addHelpMenu(QMainWindow *window, QAction *aboutAction);

// The guide's start page: installed beside the program (share/cbcdesk/guide), or in the build tree;
// empty when neither is there.
QString operatorGuidePage();

} // namespace cbc

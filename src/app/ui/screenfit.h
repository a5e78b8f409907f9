#pragma once

class QScrollArea;
class QTableView;
class QWidget;

namespace cbc {

// The main window on screens smaller than its design (a 1366 × 768 clinic monitor): its regions keep
// the sizes that show every control whole, and the window's content scrolls instead of cutting them
// off. On a 1920 × 1080 screen nothing scrolls.

// Puts `content` into a frameless scroll area that shows scroll bars only where the window is
// smaller than what `content` needs.
QScrollArea *scrollWhenSmall(QWidget *content, QWidget *parent);

// A panel whose controls stand at fixed positions asks for the room they take.
void keepChildrenWhole(QWidget &panel);

// The grid asks for the height its first `rows` rows take as they are sized now (a long name on two
// lines), and again whenever they change, so that none needs scrolling inside the grid.
void keepRowsInView(QTableView &grid, int rows);

} // namespace cbc

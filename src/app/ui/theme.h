#pragma once

class QApplication;

namespace cbc {

// Fusion with a light palette, and a UI font that carries Chinese.
void applyLightTheme(QApplication &app);

} // namespace cbc

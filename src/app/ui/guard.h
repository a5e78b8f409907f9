#pragma once

#include "common/error.h" // currentErrorText

#include <QString>
#include <functional>

class QWidget;

namespace cbc {

// Runs a handler through runGuarded; an error that escapes it is shown in a message box, and the
// application goes on. Returns false when the handler failed.
bool guarded(QWidget *parent, const std::function<void()> &handler);

void showMessage(QWidget *parent, const QString &text);

} // namespace cbc

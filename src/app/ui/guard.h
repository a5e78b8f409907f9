#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace cbc {

// Runs a handler; an error that escapes it is shown in a message box with the error's own text,
// and the application goes on. Returns false when the handler failed.
bool guarded(QWidget *parent, const std::function<void()> &handler);

// The text of the exception being handled (cbc::Error, std::exception, anything else).
QString currentErrorText();

void showMessage(QWidget *parent, const QString &text);

} // namespace cbc

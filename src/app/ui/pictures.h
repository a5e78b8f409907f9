#pragma once

#include <QPixmap>

namespace cbc::pictures {

// Painted at run time so the program needs no picture files of its own.
QPixmap loginBackground(const QSize &size); // the login window's background
QPixmap laboratoryEmblem(const QSize &size); // the picture at the left of the patient panel
QIcon applicationIcon();

} // namespace cbc::pictures

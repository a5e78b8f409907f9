#pragma once

#include <QDialog>

namespace cbc {

// The about box: fixed size, centred, closed by "close".
class AboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit AboutBox(QWidget *parent = nullptr);

    void closeBox(); // Button1Click: close
};

} // namespace cbc

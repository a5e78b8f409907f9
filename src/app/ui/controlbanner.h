#pragma once

#include <QLabel>

namespace cbc {

class Database;

// The red line across the top of the main window while a control rejection stands without a
// corrective action: patient results measured meanwhile are marked.
class ControlBanner : public QLabel
{
    Q_OBJECT

public:
    explicit ControlBanner(Database &db, QWidget *parent = nullptr);

    // Shows the open rejections, or hides the banner when none stands.
    void refresh();

private:
    Database &m_db;
};

} // namespace cbc

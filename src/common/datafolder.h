#pragma once

#include <QString>

namespace cbc {

// The data root and the fixed files below it.
class DataFolder
{
public:
    explicit DataFolder(QString root);

    // D:\tavrin_medical on Windows, ~/tavrin_medical elsewhere.
    static QString defaultRoot();

    QString root() const { return m_root; }
    QString databaseFile() const;      // shuju/main.db
    QString reportTemplate() const;    // shuju/report.xml
    QString chartPicture(int n) const; // data/p1.bmp .. p3.bmp (PLT, RBC, WBC)
    QString histogramText(const QString &name) const; // temp/wbc.txt, plt.txt, rbc.txt
    QString capturesDir() const;       // captures/
    QString backupDir() const;         // backup/: the daily copies of the database
    QString backupFailureNote() const; // backup-failed.txt: what the last failed backup said
    QString logDir() const;            // log/: the daily log files and reception logs

    // Creates shuju/, data/, temp/ and captures/; throws cbc::Error when a folder cannot be made.
    void createFolders() const;

private:
    QString m_root;
};

} // namespace cbc

#pragma once

#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QVariant>

namespace cbc {

class Dataset;

// The logo picture box, bound to a picture field of the settings row. It shows the picture scaled to
// fit with its aspect ratio kept. Ctrl+V or Shift+Insert pastes, Ctrl+C or Ctrl+Insert copies, Ctrl+X
// or Shift+Delete cuts; a paste or a cut starts an edit of the row and goes into the field as PNG,
// stored when the row is posted. Esc brings back the stored picture while the change is not stored.
class LogoBox : public QFrame
{
    Q_OBJECT

public:
    explicit LogoBox(QWidget *parent = nullptr);

    void bind(Dataset &dataset, const QString &field);
    QImage picture() const { return m_picture; }

    void paste();
    void copy() const;
    void cut();
    void discardChange();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showField();
    void changePicture(const QImage &picture);

    QPointer<Dataset> m_dataset;
    QString m_field;
    QImage m_picture;
    QVariant m_stored; // the field as last stored, for Esc
};

} // namespace cbc

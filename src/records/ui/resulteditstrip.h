#pragma once

#include <QFrame>

class QLineEdit;
class QPushButton;

namespace cbc {

class Dataset;

// The strip between the result-set list and the result grid where the operator corrects the
// current result item's name and value.
class ResultEditStrip : public QFrame // Panel4
{
    Q_OBJECT

public:
    explicit ResultEditStrip(Dataset &resultItems, QWidget *parent = nullptr);

    QLineEdit *itemNameBox;  // DBLabeledEdit7, name1
    QLineEdit *valueBox;     // DBLabeledEdit8, jiegou
    QPushButton *saveButton; // Button14, 保存
};

} // namespace cbc

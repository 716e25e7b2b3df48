#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// A new password, typed twice. OK takes it only when both agree and it is long enough; the dialog says
// what is wrong otherwise.
class TfrmNewPassword : public QDialog
{
    Q_OBJECT

public:
    TfrmNewPassword(const QString& title, const QString& explanation, QWidget* parent = nullptr);

    QString password() const;
    void accept() override;

    QLineEdit* edtPassword;
    QLineEdit* edtAgain;
    QLabel* lblProblem;
};

#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

// Asks for the database password once, offering to keep it in the system keyring.
class TPasswordDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TPasswordDialog(const QString& user, QWidget* parent = nullptr);

    QString password() const;
    bool remember() const;

private:
    QLineEdit* m_password;
    QCheckBox* m_remember;
};

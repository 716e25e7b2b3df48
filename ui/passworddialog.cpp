/*
 * Builds the password prompt as one form: a line naming the user, a masked entry, a keyring check
 * box and OK/Cancel. The caller runs it and then reads password() and remember(), which report
 * whatever the controls hold, even after Cancel.
 */
#include "ui/passworddialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

TPasswordDialog::TPasswordDialog(const QString& user, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Database password"));
    auto* layout = new QFormLayout(this);
    layout->addRow(new QLabel(tr("The database server asks for the password of user %1.").arg(user)));
    m_password = new QLineEdit;
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setAccessibleName(tr("Password"));
    layout->addRow(tr("&Password:"), m_password);
    m_remember = new QCheckBox(tr("&Remember it in the system keyring"));
    layout->addRow(m_remember);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // OK and Cancel map to accept and reject, so exec() returns Accepted only for OK.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
}

QString TPasswordDialog::password() const
{
    return m_password->text();
}

bool TPasswordDialog::remember() const
{
    return m_remember->isChecked();
}

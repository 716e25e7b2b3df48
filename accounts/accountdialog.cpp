/*
 * Form dialog that collects a new account, laid out by its kind: the first administrator gets a
 * therapist tick box, any other account gets a role combo box. roles() turns the tick or the
 * combo's index into a list of roles. accept checks the entries with AccountStore's own rules
 * before closing, so the caller only receives values those rules take.
 */
#include "accounts/accountdialog.h"

#include "accounts/accountstore.h"
#include "accounts/dialogrows.h"
#include "lib/dataset/error.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

using accounts::Role;

// Each entry is one combo item, in this order. roles() reads the list back by the combo's index,
// so the two must stay in step.
const QList<QList<Role>> kRoleChoices{
    {Role::Therapist}, {Role::Reception}, {Role::Administrator}, {Role::Therapist, Role::Administrator}};

} // namespace

TfrmAccount::TfrmAccount(Kind kind, QWidget* parent) : QDialog(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("frmAccount"));
    const bool first = kind == Kind::FirstAdministrator;
    setWindowTitle(first ? QStringLiteral("The practice's administrator") : QStringLiteral("New account"));
    auto* layout = new QFormLayout(this);
    auto* text = new QLabel(
        first ? QStringLiteral("Ludora was started with the database server's own administrator. Make the "
                               "practice's administrator now: from then on everyone logs in with an account "
                               "of their own, and the server's administrator is not needed for daily work.")
              : QStringLiteral("The person logs in with this name and password, and chooses a password of "
                               "their own at the first login."),
        this);
    text->setWordWrap(true);
    layout->addRow(text);
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    // 31 is the longest name checkedName accepts: one letter followed by up to 30 more characters.
    edtName->setMaxLength(31);
    layout->addRow(QStringLiteral("&User name:"), edtName);
    edtFullName = new QLineEdit(this);
    edtFullName->setObjectName(QStringLiteral("edtFullName"));
    edtFullName->setMaxLength(100);
    layout->addRow(QStringLiteral("&Full name:"), edtFullName);
    if (first) {
        chbxTherapist =
            new QCheckBox(QStringLiteral("Also a &therapist (reads and writes the patients' files)"), this);
        chbxTherapist->setObjectName(QStringLiteral("chbxTherapist"));
        // Ticked by default, so the first administrator is a therapist too unless the box is
        // unticked.
        chbxTherapist->setChecked(true);
        layout->addRow(chbxTherapist);
    } else {
        cbxRole = new QComboBox(this);
        cbxRole->setObjectName(QStringLiteral("cbxRole"));
        for (const QList<Role>& roles : kRoleChoices) {
            QString words = accounts::rolesWords(roles);
            // Capitalises the first letter of the rolesWords text, for display only.
            words[0] = words[0].toUpper();
            cbxRole->addItem(words);
        }
        layout->addRow(QStringLiteral("&Role:"), cbxRole);
    }
    edtPassword =
        addPasswordRow(*layout, first ? QStringLiteral("&Password:") : QStringLiteral("&Initial password:"),
                       QStringLiteral("edtPassword"));
    edtAgain = addPasswordRow(*layout, QStringLiteral("&Again:"), QStringLiteral("edtAgain"));
    lblProblem = addProblemRow(*layout);
    addOkCancelRow(*layout, *this);
}

QString TfrmAccount::userName() const
{
    // Only trimmed here. checkedName upper-cases the name later, so " anna " comes back as "anna"
    // and is stored as ANNA.
    return edtName->text().trimmed();
}

QString TfrmAccount::fullName() const
{
    return edtFullName->text().trimmed();
}

QList<accounts::Role> TfrmAccount::roles() const
{
    if (m_kind == Kind::FirstAdministrator)
        return chbxTherapist->isChecked() ? QList<Role>{Role::Therapist, Role::Administrator}
                                          : QList<Role>{Role::Administrator};
    // With no current item the index is -1, and value gives an empty list, which AccountStore::add
    // refuses.
    return kRoleChoices.value(cbxRole->currentIndex());
}

QString TfrmAccount::password() const
{
    // Not trimmed, because spaces count as part of a password.
    return edtPassword->text();
}

void TfrmAccount::accept()
{
    QString problem;
    // The checks throw in order (name, full name, matching passwords, then the password rules), so
    // only the first problem is shown.
    try {
        accounts::AccountStore::checkedName(userName());
        if (fullName().isEmpty())
            throw ds::Error(QStringLiteral("Type the person's full name."));
        if (edtPassword->text() != edtAgain->text())
            throw ds::Error(QStringLiteral("The two passwords differ."));
        accounts::AccountStore::checkPassword(password());
    } catch (const ds::Error& e) {
        problem = e.message();
    }
    // On a problem the dialog stays open and shows the message; only a pass without problems
    // reaches QDialog::accept.
    if (!problem.isEmpty()) {
        showProblem(*lblProblem, problem);
        return;
    }
    QDialog::accept();
}

/*
 * Dialog that lists the practice's accounts and adds, resets and takes them out of use through an
 * AccountStore. The store works on the administrator connection the dialog owns. Grid row i shows
 * m_accounts[i], so chosenName and updateButtons index that list directly by the current row. Each
 * action runs its dialog through a replaceable runner, makes the store call inside guarded, and
 * then calls refresh, which rereads the list and resets the buttons.
 */
#include "accounts/accountswindow.h"

#include "accounts/accountdialog.h"
#include "accounts/newpassworddialog.h"
#include "lib/dbwidgets/errors.h"
#include "lib/interaction/prompts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmAccounts::TfrmAccounts(std::unique_ptr<fb::Connection> administrator, QWidget* parent)
    : QDialog(parent), m_connection(std::move(administrator)), m_store(*m_connection)
{
    setObjectName(QStringLiteral("frmAccounts"));
    setWindowTitle(QStringLiteral("Accounts"));
    runAccountDialog = [](TfrmAccount& d) { return d.exec() == QDialog::Accepted; };
    runPasswordDialog = [](TfrmNewPassword& d) { return d.exec() == QDialog::Accepted; };

    auto* layout = new QVBoxLayout(this);
    grdAccounts = new QTableWidget(0, 4, this);
    grdAccounts->setObjectName(QStringLiteral("grdAccounts"));
    grdAccounts->setHorizontalHeaderLabels({QStringLiteral("User name"), QStringLiteral("Full name"),
                                            QStringLiteral("Role"), QStringLiteral("In use")});
    grdAccounts->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdAccounts->setSelectionMode(QAbstractItemView::SingleSelection);
    grdAccounts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdAccounts->verticalHeader()->hide();
    // Each row is one line of text plus a small margin.
    grdAccounts->verticalHeader()->setDefaultSectionSize(grdAccounts->fontMetrics().height() + 6);
    grdAccounts->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grdAccounts);

    auto* row = new QHBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("&Add..."), this);
    btnReset = new QPushButton(QStringLiteral("&Reset password..."), this);
    btnOutOfUse = new QPushButton(QStringLiteral("&Take out of use"), this);
    for (QPushButton* b : {btnAdd, btnReset, btnOutOfUse})
        row->addWidget(b);
    row->addStretch();
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    row->addWidget(close);
    layout->addLayout(row);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmAccounts::btnAddClick);
    connect(btnReset, &QPushButton::clicked, this, &TfrmAccounts::btnResetClick);
    connect(btnOutOfUse, &QPushButton::clicked, this, &TfrmAccounts::btnOutOfUseClick);
    // Both signals update the buttons, so the buttons follow whichever of the selection or the
    // current cell changes.
    connect(grdAccounts, &QTableWidget::itemSelectionChanged, this, &TfrmAccounts::updateButtons);
    connect(grdAccounts, &QTableWidget::currentCellChanged, this, &TfrmAccounts::updateButtons);
    resize(620, 360);
    // Fills the grid before the dialog is first shown.
    refresh();
}

TfrmAccounts::~TfrmAccounts() = default;

void TfrmAccounts::refresh()
{
    dbw::guarded(this, [this] {
        // m_accounts is replaced only when list returns, so a failure keeps the old list and the
        // old rows.
        m_accounts = m_store.list();
        // The row count is set to the new list's size and every cell gets a new item, so no row of
        // a longer earlier list remains.
        grdAccounts->setRowCount(int(m_accounts.size()));
        for (int i = 0; i < m_accounts.size(); ++i) {
            const accounts::Account& a = m_accounts[i];
            const QStringList cells{a.name, a.fullName, accounts::rolesWords(a.roles),
                                    a.active ? QStringLiteral("Yes") : QStringLiteral("No")};
            for (int c = 0; c < cells.size(); ++c)
                grdAccounts->setItem(i, c, new QTableWidgetItem(cells[c]));
        }
        grdAccounts->resizeColumnsToContents();
    });
    // Outside guarded, so the buttons match the grid even when reading the list failed.
    updateButtons();
}

QString TfrmAccounts::chosenName() const
{
    const int row = grdAccounts->currentRow();
    // An empty name stands for no current row, and the click handlers return on it.
    return row >= 0 && row < m_accounts.size() ? m_accounts[row].name : QString();
}

void TfrmAccounts::updateButtons()
{
    const int row = grdAccounts->currentRow();
    const bool chosen = row >= 0 && row < m_accounts.size();
    // Add is always enabled. Reset and take-out-of-use need a current row whose account is still
    // in use.
    btnReset->setEnabled(chosen && m_accounts[row].active);
    btnOutOfUse->setEnabled(chosen && m_accounts[row].active);
}

void TfrmAccounts::btnAddClick()
{
    TfrmAccount dialog(TfrmAccount::Kind::NewAccount, this);
    if (!runAccountDialog(dialog))
        return;
    dbw::guarded(this, [&] {
        m_store.add(dialog.userName(), dialog.fullName(), dialog.roles(), dialog.password());
        // The name shown is the one checkedName makes, the same one the store used: "anna" typed
        // is reported as ANNA.
        prompts::message(this, QStringLiteral("The account %1 was made. Its password must be changed at its "
                                              "first login.")
                                   .arg(accounts::AccountStore::checkedName(dialog.userName())));
    });
    // Refreshes after a failure too, so the grid shows what the server now holds.
    refresh();
}

void TfrmAccounts::btnResetClick()
{
    const QString name = chosenName();
    if (name.isEmpty())
        return;
    TfrmNewPassword dialog(
        QStringLiteral("Reset password"),
        QStringLiteral("A new password for %1, to be changed at the next login.").arg(name), this);
    if (!runPasswordDialog(dialog))
        return;
    dbw::guarded(this, [&] {
        m_store.resetPassword(name, dialog.password());
        prompts::message(this, QStringLiteral("The password of %1 was reset.").arg(name));
    });
    refresh();
}

void TfrmAccounts::btnOutOfUseClick()
{
    const QString name = chosenName();
    // Nothing happens without a current row or when the confirmation is declined.
    if (name.isEmpty() ||
        !prompts::yesNo(this, QStringLiteral("Take the account %1 out of use? It can no longer log in; the "
                                             "records it wrote keep its name.")
                                  .arg(name)))
        return;
    dbw::guarded(this, [&] { m_store.takeOutOfUse(name); });
    refresh();
}

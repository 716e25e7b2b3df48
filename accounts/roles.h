#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The program's three roles, kept as roles of the database server: what an account may read and change
// is the server's to decide, through the privileges granted to its role.
namespace accounts {

enum class Role
{
    Therapist,    // reads and writes every patient table
    Reception,    // the register, the family and the lookup tables; no clinical text
    Administrator // the practice's accounts, the lookup tables, backups and restores
};

const QList<Role>& allRoles();
// The role's name in the database ("LUDORA_THERAPIST").
QString roleName(Role role);
std::optional<Role> roleNamed(const QString& name);
// The role in the user's words ("therapist").
QString roleWords(Role role);
QString rolesWords(const QList<Role>& roles);

// The server's own role that lets an account of the practice's administrators manage accounts, make
// backups and restore them.
extern const QString kServerAdministratorRole;

// What a role may do with a table, as the statement names it ("SELECT, INSERT, UPDATE, DELETE").
struct TableGrant
{
    QString table;
    QString privileges;
};
QList<TableGrant> grantsOf(Role role);
// The generators whose values the role draws.
QStringList generatorsOf(Role role);

// Every table the program keeps, by kind (the history of changes is no table of these: see history/).
const QStringList& lookupTables();
const QStringList& registerTables();
const QStringList& clinicalTables();

} // namespace accounts

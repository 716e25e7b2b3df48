/*
 * Maps the three roles to their database names and their words, and lists the tables and
 * generators each role is granted. The table lists are grouped by kind. grantsOf() gives every
 * table of the role's kinds all four privileges through allOn(), then adds read access to the
 * history view for every role. roleNamed() and rolesWords() both walk allRoles(), so its order
 * sets the order of the words.
 */
#include "accounts/roles.h"

#include "history/names.h"

namespace accounts {

const QString kServerAdministratorRole = QStringLiteral("RDB$ADMIN");

namespace {

const QString kAll = QStringLiteral("SELECT, INSERT, UPDATE, DELETE");

QList<TableGrant> allOn(const QStringList& tables)
{
    QList<TableGrant> grants;
    for (const QString& table : tables)
        grants.append({table, kAll});
    return grants;
}

} // namespace

const QList<Role>& allRoles()
{
    // A user holding administrator and therapist is therefore said as "therapist, administrator".
    static const QList<Role> roles{Role::Therapist, Role::Reception, Role::Administrator};
    return roles;
}

QString roleName(Role role)
{
    switch (role) {
    case Role::Therapist:
        return QStringLiteral("LUDORA_THERAPIST");
    case Role::Reception:
        return QStringLiteral("LUDORA_RECEPTION");
    case Role::Administrator:
        return QStringLiteral("LUDORA_ADMIN");
    }
    // Reached only for a value outside the enum.
    return {};
}

std::optional<Role> roleNamed(const QString& name)
{
    // The match ignores case and surrounding spaces, so " ludora_reception" names Role::Reception;
    // any other name gives nothing.
    for (Role role : allRoles())
        if (roleName(role).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return role;
    return std::nullopt;
}

QString roleWords(Role role)
{
    switch (role) {
    case Role::Therapist:
        return QStringLiteral("therapist");
    case Role::Reception:
        return QStringLiteral("reception");
    case Role::Administrator:
        return QStringLiteral("administrator");
    }
    return {};
}

QString rolesWords(const QList<Role>& roles)
{
    QStringList words;
    for (Role role : allRoles())
        if (roles.contains(role))
            words << roleWords(role);
    // An empty list, or one holding only values outside the enum, reads "no role".
    return words.isEmpty() ? QStringLiteral("no role") : words.join(QStringLiteral(", "));
}

const QStringList& lookupTables()
{
    static const QStringList tables{QStringLiteral("CARATER"),   QStringLiteral("TERAPEUTA"),
                                    QStringLiteral("BRINQUEDO"), QStringLiteral("ESCOLA"),
                                    QStringLiteral("INSTRUCAO"), QStringLiteral("TIPO_ORIENTACAO")};
    return tables;
}

const QStringList& registerTables()
{
    static const QStringList tables{QStringLiteral("PACIENTE"), QStringLiteral("PAIS"),
                                    QStringLiteral("IRMAO")};
    return tables;
}

const QStringList& clinicalTables()
{
    static const QStringList tables{QStringLiteral("CONSULTA"),    QStringLiteral("BRINQUEDO_NA_CONSULTA"),
                                    QStringLiteral("REAVALIACAO"), QStringLiteral("INDICACAO"),
                                    QStringLiteral("ORIENTACAO"),  QStringLiteral("HISTORICO")};
    return tables;
}

QList<TableGrant> grantsOf(Role role)
{
    // Every role reads the history of changes of the tables it may read itself; only the triggers write it.
    const TableGrant history{history::kReadableView, QStringLiteral("SELECT")};
    switch (role) {
    case Role::Therapist:
        // The therapist gets all four privileges on 6 lookup, 3 register and 6 clinical tables,
        // plus the history view: 16 grants. Reception gets 9 plus 1, and the administrator 6 plus
        // 1.
        return allOn(lookupTables() + registerTables() + clinicalTables()) << history;
    case Role::Reception:
        return allOn(lookupTables() + registerTables()) << history;
    case Role::Administrator:
        return allOn(lookupTables()) << history;
    }
    return {};
}

QStringList generatorsOf(Role role)
{
    // The administrator draws only GERADOR; the other two roles also draw GEN_PACIENTE.
    if (role == Role::Administrator)
        return {QStringLiteral("GERADOR")};
    return {QStringLiteral("GERADOR"), QStringLiteral("GEN_PACIENTE")};
}

} // namespace accounts

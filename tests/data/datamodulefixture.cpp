/*
 * Builds the environment for data-module tests: one temporary full-schema database with a direct
 * connection beside it, emptied with its generators reset before each test, then a fresh Tdm with
 * a fixed clock, a notes recorder and scripted prompts that log every question and error.
 * setUpDatabase must run once before any newDataModule, and each newDataModule is paired with a
 * dropDataModule.
 */
#include "tests/data/datamodulefixture.h"

#include "lib/interaction/prompts.h"

namespace {

// Prompt handler that writes into the fixture: each yes/no question is logged and answered with
// the fixture's answerYes, and each error text is logged.
class FixturePrompts : public prompts::ScriptedHandler
{
public:
    explicit FixturePrompts(DataModuleFixture& fx) : m_fx(fx) {}
    bool yesNo(QWidget*, const QString& text, bool) override
    {
        m_fx.answersAsked << text;
        return m_fx.answerYes;
    }
    void error(QWidget*, const QString& text, const QString&) override { m_fx.errorsShown << text; }

private:
    DataModuleFixture& m_fx;
};

} // namespace

const QDateTime DataModuleFixture::kNow(QDate(2026, 3, 10), QTime(14, 30, 15));

void DataModuleFixture::setUpDatabase()
{
    db = std::make_unique<TempDatabase>(TempDatabase::Schema::Full, Tdm::kDatabaseFileName);
    direct.attach(db->connectString(), TempDatabase::login());
}

void DataModuleFixture::newDataModule()
{
    // The previous data module is destroyed before the tables are emptied, so nothing of it is
    // left open on the old rows.
    dm.reset();
    for (const char* table : {"BRINQUEDO_NA_CONSULTA", "CONSULTA", "PAIS", "IRMAO", "REAVALIACAO",
                              "INDICACAO", "ORIENTACAO", "HISTORICO", "PACIENTE", "CARATER", "TERAPEUTA",
                              "BRINQUEDO", "ESCOLA", "INSTRUCAO", "TIPO_ORIENTACAO"})
        direct.execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    // Known generator starting points let tests expect exact new keys, such as ID 1001 for the
    // first row drawn from GERADOR.
    direct.execute("SET GENERATOR GERADOR TO 1000");
    direct.execute("SET GENERATOR GEN_PACIENTE TO 100");
    notes.calls.clear();
    answersAsked.clear();
    errorsShown.clear();
    answerYes = false;
    // Installed before the data module is built, so every question it asks ends up in
    // answersAsked.
    prompts::install(std::make_unique<FixturePrompts>(*this));
    patientChanges = 0;
    dm = std::make_unique<Tdm>(db->folder());
    // The lambda returns the static kNow, so every "now" the data module asks for is the same
    // instant.
    dm->setClock([] { return kNow; });
    dm->setNotesRefresh(&notes);
}

void DataModuleFixture::dropDataModule()
{
    dm.reset();
    // The handler refers to this fixture, so it is removed once the data module that used it is
    // gone.
    prompts::install(nullptr);
}

void DataModuleFixture::addPatient(int id, const QString& name, const QDate& registered)
{
    direct.execute(
        "INSERT INTO PACIENTE (ID, NOME, NASCIMENTO, CADASTRO, STATUS) VALUES (:ID, :NOME, '2015-06-01', "
        ":CADASTRO, 'A')",
        {{"ID", id}, {"NOME", name}, {"CADASTRO", registered}});
}

qint64 DataModuleFixture::scalar(const QString& sql)
{
    return direct.select(sql).rows.value(0).value(0).toLongLong();
}

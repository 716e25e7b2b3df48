/*
 * Tests the follow-up datasets qryReavaliacao, qryIndicacao, qryOrientacao and qryHistorico. It
 * checks the defaults set on append, the required-field messages, the order of rows entered on the
 * same day, filtering by guidance kind and keeping a database default date. Each test starts from
 * a fresh data module holding patients 1 and 2 and two TIPO_ORIENTACAO rows, which are seeded
 * through a separate direct connection. The module is dropped after each test. The chosen guidance
 * kind is read back through a callback that returns m_kind, so a test changes the kind just by
 * assigning that field.
 */
#include "lib/dataset/error.h"
#include "tests/data/datamodulefixture.h"

#include <QTest>

class TestFollowUps : public QObject, public DataModuleFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpDatabase(); }
    void init();
    void cleanup() { dropDataModule(); }

    void newRowsTakeTodayAndRefuseToLeaveIncomplete_data();
    void newRowsTakeTodayAndRefuseToLeaveIncomplete();
    void erasedDateNamesItsLabel_data();
    void erasedDateNamesItsLabel();
    void sameDayListedInOrderOfEntry();
    void guidanceByKind();
    void caseHistory();
    void caseHistoryKeepsDatabaseDefaultDate();

private:
    // Kind that the ChosenGuidanceKind callback hands to the datasets. 0 is the "no kind chosen"
    // case, under which guidanceByKind expects no rows.
    int m_kind = 0;
};

void TestFollowUps::init()
{
    newDataModule();
    addPatient(1, "Ana");
    addPatient(2, "Bia");
    direct.execute("INSERT INTO TIPO_ORIENTACAO (ID, DESCRICAO) VALUES (1, 'Familiar')");
    direct.execute("INSERT INTO TIPO_ORIENTACAO (ID, DESCRICAO) VALUES (2, 'Escolar')");
    m_kind = 0;
    // The lambda captures this, so later writes to m_kind take effect without installing it again.
    // m_kind is reset to 0 just before, so every test starts with no kind chosen.
    dm->ChosenGuidanceKind = [this] { return m_kind; };
}

void TestFollowUps::newRowsTakeTodayAndRefuseToLeaveIncomplete_data()
{
    QTest::addColumn<QString>("dataSet");
    QTest::addColumn<QString>("missing");
    QTest::newRow("reassessment") << "qryReavaliacao"
                                  << "NOTES";
    QTest::newRow("referral") << "qryIndicacao" << QStringLiteral("INDICAÇÃO");
    QTest::newRow("guidance") << "qryOrientacao"
                              << "GUIDANCE";
}

void TestFollowUps::newRowsTakeTodayAndRefuseToLeaveIncomplete()
{
    QFETCH(QString, dataSet);
    QFETCH(QString, missing);
    // Each follow-up table gets one row for patient 1, with distinct IDs. Whichever dataset the
    // data row names therefore already holds one row, and with the appended row that gives the
    // rowCount of 2 checked at the end.
    direct.execute(
        "INSERT INTO REAVALIACAO (ID, PACIENTE, DATA, OBSERVACOES) VALUES (1, 1, '2020-01-01', 'x')");
    direct.execute("INSERT INTO INDICACAO (ID, PACIENTE, DATA, INDICACAO) VALUES (2, 1, '2020-01-01', 'x')");
    direct.execute(
        "INSERT INTO ORIENTACAO (ID, TIPO, PACIENTE, DATA, CONTEUDO) VALUES (3, 1, 1, '2020-01-01', 'x')");
    // Kind 1 matches the TIPO of the seeded ORIENTACAO row, and the TIPO parameter is also set to
    // 1, so the guidance dataset lists that row too.
    m_kind = 1;
    dm->qryPaciente.open();
    ds::DataSet* d = nullptr;
    // Finds the dataset by its object name. d stays null if no name matches, so every data row
    // must name an existing dataset.
    for (ds::DataSet* s : TdmAccess::connection(*dm).dataSets())
        if (s->name() == dataSet)
            d = s;
    d->setParam("TIPO", 1);
    d->refresh();
    d->append();
    QCOMPARE(d->fieldByName("DATA")->asDate(), kNow.date());
    QCOMPARE(d->fieldByName("PACIENTE")->asInteger(), 1);
    // Moving off the half-filled row makes the dataset try to post it. The expected error names
    // the one required field that the append defaults left empty. The row must stay in Insert
    // state rather than be dropped.
    try {
        d->first();
        QFAIL("left an incomplete row");
    } catch (const ds::Error& e) {
        QCOMPARE(e.message(), QString("Field '%1' must have a value").arg(missing));
    }
    QCOMPARE(d->state(), ds::DataSet::State::Insert);
    QCOMPARE(d->rowCount(), 2);
}

void TestFollowUps::erasedDateNamesItsLabel_data()
{
    QTest::addColumn<QString>("dataSet");
    QTest::addColumn<QString>("label");
    QTest::newRow("reassessment") << "qryReavaliacao"
                                  << "DATE";
    QTest::newRow("referral") << "qryIndicacao"
                              << "DATA";
    QTest::newRow("guidance") << "qryOrientacao"
                              << "DATA";
    QTest::newRow("case history") << "qryHistorico"
                                  << "DATE";
}

void TestFollowUps::erasedDateNamesItsLabel()
{
    QFETCH(QString, dataSet);
    QFETCH(QString, label);
    dm->qryPaciente.open();
    for (ds::DataSet* d : TdmAccess::connection(*dm).dataSets()) {
        if (d->name() != dataSet)
            continue;
        d->append();
        // Clearing DATA undoes the today default, so post must refuse. The message names the date
        // field by its label, which is DATE for some datasets and DATA for others.
        d->fieldByName("DATA")->clear();
        try {
            d->post();
            QFAIL("saved without a date");
        } catch (const ds::Error& e) {
            QCOMPARE(e.message(), QString("Field '%1' must have a value").arg(label));
        }
    }
}

void TestFollowUps::sameDayListedInOrderOfEntry()
{
    dm->qryPaciente.open();
    // Both rows get today as their date on append, so only the order of entry can tell them apart.
    for (const char* text : {"primeira", "segunda"}) {
        dm->qryReavaliacao.append();
        dm->qryReavaliacao.fieldByName("OBSERVACOES")->setValue(QString(text));
        dm->qryReavaliacao.post();
    }
    // After refresh the rows come back from the database. The first entered must be listed first
    // and carry the lower ID, so the listing follows entry order within a day.
    dm->qryReavaliacao.refresh();
    QCOMPARE(dm->qryReavaliacao.fieldByName("OBSERVACOES")->displayText(0), "primeira");
    QCOMPARE(dm->qryReavaliacao.fieldByName("OBSERVACOES")->displayText(1), "segunda");
    QVERIFY(dm->qryReavaliacao.fieldByName("ID")->value(0).toInt() <
            dm->qryReavaliacao.fieldByName("ID")->value(1).toInt());
}

void TestFollowUps::guidanceByKind()
{
    direct.execute(
        "INSERT INTO ORIENTACAO (ID, TIPO, PACIENTE, DATA, CONTEUDO) VALUES (1, 2, 2, '2020-01-01', 'b2')");
    direct.execute(
        "INSERT INTO ORIENTACAO (ID, TIPO, PACIENTE, DATA, CONTEUDO) VALUES (2, 1, 2, '2020-01-01', 'b1')");
    dm->qryPaciente.open();
    QCOMPARE(dm->qryOrientacao.rowCount(), 0); // no kind chosen yet

    // What the guidance page does when a kind is chosen.
    m_kind = 2;
    // Closing, setting TIPO and reopening runs the select again with the new kind. The appended
    // row then stores TIPO 2 and the current patient, patient 1.
    dm->qryOrientacao.close();
    dm->qryOrientacao.setParam("TIPO", m_kind);
    dm->qryOrientacao.open();
    dm->qryOrientacao.append();
    dm->qryOrientacao.fieldByName("CONTEUDO")->setValue("Conversar com a escola");
    dm->qryOrientacao.post();
    QCOMPARE(scalar("select TIPO from ORIENTACAO where PACIENTE = 1"), 2);

    // Moving to patient 2 keeps the TIPO parameter at 2, so only the seeded kind-2 row is listed
    // and the kind-1 row is left out.
    dm->qryPaciente.next();
    QCOMPARE(dm->qryOrientacao.param("TIPO").toInt(), 2);
    QCOMPARE(dm->qryOrientacao.rowCount(), 1);
    QCOMPARE(dm->qryOrientacao.fieldByName("CONTEUDO")->asString(), "b2");
}

void TestFollowUps::caseHistory()
{
    dm->qryPaciente.open();
    dm->qryHistorico.append();
    QCOMPARE(dm->qryHistorico.fieldByName("DATA")->asDate(), kNow.date());
    // "Observação longa " is 17 characters, so repeating it 8 times gives 136, cut to 120. The
    // stored note must come back whole at that length.
    const QString remark = QString("Observação longa ").repeated(8).left(120);
    dm->qryHistorico.fieldByName("NOTA")->setValue(remark);
    dm->qryHistorico.post();
    QCOMPARE(direct.select("select NOTA from HISTORICO").rows[0][0].toString(), remark);
    // PACIENTE is filled from the current patient, and the field is expected to be hidden.
    QVERIFY(!dm->qryHistorico.fieldByName("PACIENTE")->isVisible());
}

void TestFollowUps::caseHistoryKeepsDatabaseDefaultDate()
{
    // The default is changed between two data modules, so the new module meets the altered table.
    // Its append must take the database default instead of today.
    dropDataModule();
    direct.execute("ALTER TABLE HISTORICO ALTER DATA SET DEFAULT '2001-02-03'");
    newDataModule();
    addPatient(1, "Ana");
    dm->qryPaciente.open();
    dm->qryHistorico.append();
    const QDate date = dm->qryHistorico.fieldByName("DATA")->asDate();
    // Cancel and drop the module before removing the default, so the ALTER runs with no open
    // dataset and later tests see the plain table. The compare comes last so that a failure cannot
    // leave the default in place.
    dm->qryHistorico.cancel();
    dropDataModule();
    direct.execute("ALTER TABLE HISTORICO ALTER DATA DROP DEFAULT");
    QCOMPARE(date, QDate(2001, 2, 3));
}

QTEST_GUILESS_MAIN(TestFollowUps)
#include "tst_followups.moc"

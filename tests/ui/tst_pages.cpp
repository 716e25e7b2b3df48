/*
 * Drives the family, sessions, reassessment, recommendations, guidance and case-history pages of
 * TfrmTarn through MainWindowFixture, which supplies window(), the data module dm, direct SQL,
 * scalar and the recording prompter. Each test starts from a fresh fixture holding patients 315,
 * Ana, born 1999-05-01, and 4, Carla; in name order Ana comes first and Carla last. show selects a
 * tab and returns its page. Tests type into boxes, use the navigator and grid-menu actions, then
 * compare dataset states, the prompter's lists and rows read back by SQL. Dates derive from kNow,
 * which the sessions test shows as 10/03/2026.
 */
#include "lib/dbwidgets/datasetmodel.h"
#include "lib/dbwidgets/dbedit.h"
#include "lib/dbwidgets/dbgrid.h"
#include "lib/dbwidgets/dblookupcombobox.h"
#include "lib/dbwidgets/dbmemo.h"
#include "lib/dbwidgets/dbtext.h"
#include "lib/interaction/prompts.h"
#include "tests/ui/mainwindowfixture.h"
#include "ui/helpcontext.h"
#include "ui/main_tarn.h"
#include "ui/pageconsultas.h"
#include "ui/pagefamilia.h"
#include "ui/pagefollowup.h"
#include "ui/pagehistorico.h"
#include "ui/pageparts.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QList>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <memory>

// The family, sessions and follow-up pages of the main window over a real database.
class TestPages : public QObject, public MainWindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void parentCreatedByTyping();
    void navigatorFollowsTheFocusedParent_data();
    void navigatorFollowsTheFocusedParent();
    void saveStoresEveryRecordOfThePage();
    void phonesTakeMobileNumbers_data();
    void phonesTakeMobileNumbers();
    void cancelAsksWhichRecordToDiscard_data();
    void cancelAsksWhichRecordToDiscard();
    void notesShowAgainAfterARefusedSave();
    void siblingsSortedAndBlankRowDropped();
    void sessionInsertedTodayAndNow();
    void toyAddedToANewSessionSavesItFirst();
    void notesLoadASecondAfterTheLastMove();
    void fontButtonsStayBetween6And30();
    void guidanceKindKeptAcrossPatientsAndCarriedByInsert();
    void guidanceKindsReadAgain();
    void caseHistoryReadAfreshAtEachShowing();
    void printButtonsFollowTheReportsMenu_data();
    void printButtonsFollowTheReportsMenu();
    void everyControlIsNamedByItsCaption();
    void textFromAssistiveTechnologyIsSaved_data();
    void textFromAssistiveTechnologyIsSaved();

private:
    // The tab is chosen before the page is cast, so the page is shown and has taken the navigator
    // before the test uses it; a page of another type fails the assertion.
    template <class Page> Page* show(int tab)
    {
        window().selectTab(tab);
        auto* p = qobject_cast<Page*>(window().page(tab));
        Q_ASSERT(p);
        return p;
    }
    // Inserts a session at 10:00 with bound parameters, straight into the database.
    void addSession(int id, int patient, const QDate& date, const QString& notes);
};

void TestPages::initTestCase()
{
    setUpDatabase();
}

void TestPages::init()
{
    // A fresh window fixture per test; the window itself is created on first use through window().
    newWindowFixture();
    addPatient(315, "Ana", QDate(1999, 5, 1));
    addPatient(4, "Carla");
}

void TestPages::cleanup()
{
    dropWindowFixture();
}

void TestPages::addSession(int id, int patient, const QDate& date, const QString& notes)
{
    direct.execute("INSERT INTO CONSULTA (ID, DATA, HORA, PACIENTE, OBSERVACOES) VALUES (:ID, :DATA, "
                   "'10:00:00', :PACIENTE, :NOTES)",
                   {{"ID", id}, {"DATA", date}, {"PACIENTE", patient}, {"NOTES", notes}});
}

void TestPages::parentCreatedByTyping()
{
    auto* p = show<TPageFamilia>(1);
    // No father row yet: the tool-tip of his date box is empty.
    QVERIFY(dm->qryPai.isEmpty());
    QVERIFY(p->DBEdit13->toolTip().isEmpty());
    p->DBEdit6->setFocus();
    QTest::keyClicks(p->DBEdit6, "Jorge");
    // Typing a father's name with no row starts an insert on qryPai.
    QCOMPARE(dm->qryPai.state(), ds::DataSet::State::Insert);
    p->DBEdit13->setFocus();
    QTest::keyClicks(p->DBEdit13, "01/02/1980");
    window().DataSetPost1->trigger();
    QVERIFY2(prompter().shown.isEmpty(), qPrintable(prompter().shown.join('|')));
    // TIPO 'P' marks the father; the single PAIS row shows the mother was not touched.
    QCOMPARE(scalar("SELECT COUNT(*) FROM PAIS WHERE PACIENTE = 315 AND TIPO = 'P' AND NOME = 'Jorge'"), 1);
    QCOMPARE(scalar("SELECT COUNT(*) FROM PAIS"), 1);
    p->refreshDateHints();
    // From 1980-02-01 to kNow, 2026-03-10, is 46 years, 1 month and 9 days.
    QCOMPARE(p->DBEdit13->toolTip(), "Current Age: 46 years and 1 month");
    QVERIFY(p->DBEdit16->toolTip().isEmpty());
}

void TestPages::navigatorFollowsTheFocusedParent_data()
{
    // Each row names one control and whether it edits the mother's record rather than the
    // father's.
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("mother");
    for (const char* name :
         {"DBEdit6", "DBEdit14", "DBEdit13", "DBLookupComboBox5", "DBEdit26", "DBEdit27", "DBEdit28"})
        QTest::newRow(name) << name << false;
    for (const char* name :
         {"DBEdit15", "DBEdit18", "DBEdit16", "DBLookupComboBox6", "DBEdit29", "DBEdit30", "DBEdit31"})
        QTest::newRow(name) << name << true;
}

void TestPages::navigatorFollowsTheFocusedParent()
{
    QFETCH(QString, control);
    QFETCH(bool, mother);
    // The mother has a row; the father has none.
    direct.execute("INSERT INTO PAIS (PACIENTE, TIPO, NOME) VALUES (315, 'M', 'Maria')");
    auto* p = show<TPageFamilia>(1);
    TfrmTarn& w = window();
    QCOMPARE(w.navigatorSource(), &dm->dsPai);
    // The opposite parent first, so that the control itself must move the navigator.
    (mother ? p->DBEdit6 : p->DBEdit15)->setFocus();
    auto* target = p->findChild<QWidget*>(control);
    QVERIFY(target);
    target->setFocus();
    QCOMPARE(w.navigatorSource(), mother ? &dm->dsMae : &dm->dsPai);
    // The mother has her row: a second one is refused; the father has none: his is offered.
    QCOMPARE(w.DataSetInsert1->isEnabled(), !mother);
    // For the mother the action is disabled and does nothing; for the father it starts his row.
    // Either way the mother keeps one row and no message appears.
    w.DataSetInsert1->trigger();
    QCOMPARE(dm->qryMae.rowCount(), 1);
    QVERIFY(prompter().shown.isEmpty());
    // Another tab and back: the father's again.
    w.selectTab(0);
    w.selectTab(1);
    // Coming back to the page hands the navigator to the father again, whichever parent had it.
    QCOMPARE(w.navigatorSource(), &dm->dsPai);
}

// The marks beside the family page's captions that read "not saved".
static QStringList pendingMarks(QWidget* page)
{
    // A mark counts only when visible within the page, which holds even when the window itself is
    // not shown.
    QStringList shown;
    for (QLabel* mark : page->findChildren<QLabel*>("pendingMark"))
        if (mark->isVisibleTo(page))
            shown << mark->parentWidget()->findChild<QLabel*>()->text();
    // Entries reading "not saved" are dropped, leaving the caption texts; sorting makes the order
    // of children irrelevant.
    shown.removeAll("not saved");
    shown.sort();
    return shown;
}

void TestPages::saveStoresEveryRecordOfThePage()
{
    auto* p = show<TPageFamilia>(1);
    TfrmTarn& w = window();
    QCOMPARE(pendingMarks(p), QStringList());
    p->DBEdit6->setFocus();
    QTest::keyClicks(p->DBEdit6, "Jorge");
    p->DBEdit15->setFocus();
    QTest::keyClicks(p->DBEdit15, "Maria");
    // The navigator moved to the mother with the focus, yet the father's typed row is still
    // pending.
    QCOMPARE(w.navigatorSource(), &dm->dsMae);
    // The father waits too, and says so.
    QCOMPARE(pendingMarks(p), (QStringList{"FATHER", "MOTHER"}));
    QVERIFY(w.DataSetPost1->isEnabled());
    // Ctrl+S from the mother's box saves both records, not only the navigator's.
    QTest::keyClick(p->DBEdit15, Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(prompter().shown.isEmpty(), qPrintable(prompter().shown.join('|')));
    QCOMPARE(scalar("SELECT COUNT(*) FROM PAIS WHERE PACIENTE = 315 AND TIPO = 'P' AND NOME = 'Jorge'"), 1);
    QCOMPARE(scalar("SELECT COUNT(*) FROM PAIS WHERE PACIENTE = 315 AND TIPO = 'M' AND NOME = 'Maria'"), 1);
    QCOMPARE(pendingMarks(p), QStringList());
    // Nothing left pending, so Post and Cancel are disabled.
    QVERIFY(!w.DataSetPost1->isEnabled());
    QVERIFY(!w.DataSetCancel1->isEnabled());

    // A record refused stops the save there and stays marked; the ones before it are saved.
    p->DBEdit14->setFocus();
    // The father's profession is edited and the mother's name is cleared, so the father can be
    // saved and the mother cannot.
    QTest::keyClicks(p->DBEdit14, "Pedreiro");
    p->DBEdit15->setFocus();
    p->DBEdit15->selectAll();
    QTest::keyClick(p->DBEdit15, Qt::Key_Backspace);
    p->DBEdit18->setFocus();
    w.DataSetPost1->trigger();
    QCOMPARE(prompter().errors.size(), 1);
    // The father, saved before the mother, keeps his new profession although the mother's save
    // failed.
    QCOMPARE(scalar("SELECT COUNT(*) FROM PAIS WHERE PROFISSAO = 'Pedreiro'"), 1);
    QCOMPARE(pendingMarks(p), QStringList{"MOTHER"});
    QVERIFY(w.DataSetPost1->isEnabled());
}

void TestPages::phonesTakeMobileNumbers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    // The mask shows eleven digits with a five-digit prefix and ten digits with a four-digit one;
    // the column holds the bare digits.
    QTest::newRow("mobile, eleven digits") << "19991112222"
                                           << "(19) 99111-2222"
                                           << "19991112222";
    QTest::newRow("ten digits") << "1933334444"
                                << "(19) 3333-4444"
                                << "1933334444";
}

void TestPages::phonesTakeMobileNumbers()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    direct.execute("INSERT INTO PAIS (PACIENTE, TIPO, NOME) VALUES (315, 'M', 'Maria')");
    auto* p = show<TPageFamilia>(1);
    // Focus given as a Tab would give it, before typing into the mother's mobile box.
    p->DBEdit31->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(p->DBEdit31, typed);
    QCOMPARE(p->DBEdit31->displayText(), shown);
    // Moving the focus off the box commits it before the save.
    p->DBEdit15->setFocus(Qt::TabFocusReason);
    window().DataSetPost1->trigger();
    QVERIFY2(prompter().shown.isEmpty(), qPrintable(prompter().shown.join('|')));
    // value() gives an empty result instead of failing when no row came back.
    QCOMPARE(direct.select("SELECT FONE_CEL FROM PAIS WHERE TIPO = 'M'").rows.value(0).value(0).toString(),
             stored);
    // Read again from the database: the same number, in the same form.
    dm->qryPaciente.last();
    dm->qryPaciente.first();
    QCOMPARE(p->DBEdit31->displayText(), shown);
}

void TestPages::cancelAsksWhichRecordToDiscard_data()
{
    QTest::addColumn<QList<bool>>("answers"); // discard the father?, the mother?
    QTest::addColumn<QStringList>("left");    // still marked "not saved"
    // The answers run in question order: father, then mother.
    QTest::newRow("both") << QList<bool>{true, true} << QStringList();
    QTest::newRow("only the mother") << QList<bool>{false, true} << QStringList{"FATHER"};
    QTest::newRow("neither") << QList<bool>{false, false} << QStringList{"FATHER", "MOTHER"};
}

void TestPages::cancelAsksWhichRecordToDiscard()
{
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, left);
    auto* p = show<TPageFamilia>(1);
    TfrmTarn& w = window();
    p->DBEdit6->setFocus();
    QTest::keyClicks(p->DBEdit6, "Jorge");
    p->DBEdit15->setFocus();
    QTest::keyClicks(p->DBEdit15, "Maria");
    prompter().answers = answers;
    // With both parents pending, Cancel asks once per record, father first.
    w.DataSetCancel1->trigger();
    QCOMPARE(prompter().questions,
             (QStringList{"Discard the changes to the father?", "Discard the changes to the mother?"}));
    QCOMPARE(pendingMarks(p), left);
    // Cancel stays enabled while anything is still pending.
    QCOMPARE(w.DataSetCancel1->isEnabled(), !left.isEmpty());
    // One record alone is discarded without a question.
    if (left.size() == 1) {
        prompter().questions.clear();
        w.DataSetCancel1->trigger();
        QCOMPARE(prompter().questions, QStringList());
        QCOMPARE(pendingMarks(p), QStringList());
    }
    // Nothing was ever saved in any row, so PAIS stays empty.
    QCOMPARE(scalar("SELECT COUNT(*) FROM PAIS"), 0);
}

// A save refused for a toy already recorded leaves the session's notes on the screen, not the
// placeholder.
void TestPages::notesShowAgainAfterARefusedSave()
{
    // Toy 9 is already linked to session 1, so adding it again is refused.
    direct.execute("INSERT INTO BRINQUEDO (ID, BRINQUEDO) VALUES (9, 'Bola')");
    addSession(1, 315, QDate(2026, 1, 5), "brincou de bola");
    direct.execute("INSERT INTO BRINQUEDO_NA_CONSULTA (BRINQUEDO, CONSULTA) VALUES (9, 1)");
    auto* p = show<TPageConsultas>(2);
    TfrmTarn& w = window();
    dbw::DBMemo* memo = p->notesMemo();
    // The notes load later than the move to the session, hence the wait.
    QTRY_VERIFY_WITH_TIMEOUT(memo->isLoaded(), 3000);
    w.DataSetInsert2->trigger(); // "New" in the toys grid's menu
    // The new toy row uses the toy already recorded.
    dm->qryBrinquedoNaConsulta.fieldByName("BRINQUEDO")->setValue(9);
    QTRY_VERIFY_WITH_TIMEOUT(memo->isLoaded(), 3000);
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, "!");
    // Typing into the notes puts the session in Edit.
    QCOMPARE(dm->qryConsulta.state(), ds::DataSet::State::Edit);
    w.DataSetPost1->trigger();
    QCOMPARE(prompter().errors, QStringList{"This toy is already recorded for this session."});
    // The session's new notes were saved although the toy row was refused; the cast lets the
    // column be compared as text.
    QCOMPARE(
        scalar("SELECT COUNT(*) FROM CONSULTA WHERE CAST(OBSERVACOES AS VARCHAR(100)) = 'brincou de bola!'"),
        1);
    QTRY_VERIFY_WITH_TIMEOUT(memo->isLoaded(), 3000);
    // After the refused save the memo reloads and shows the saved notes, not its placeholder.
    QCOMPARE(memo->toPlainText(), "brincou de bola!");
}

void TestPages::siblingsSortedAndBlankRowDropped()
{
    // Two siblings for Ana and one for Carla; the grid lists only Ana's two.
    direct.execute(
        "INSERT INTO IRMAO (ID, PACIENTE, NOME, NASCIMENTO) VALUES (1, 315, 'Caçula', '2020-01-05')");
    direct.execute(
        "INSERT INTO IRMAO (ID, PACIENTE, NOME, NASCIMENTO) VALUES (2, 315, 'Primogênito', '2010-03-01')");
    direct.execute("INSERT INTO IRMAO (ID, PACIENTE, NOME, NASCIMENTO) VALUES (3, 4, 'Outro', '2012-03-01')");
    auto* p = show<TPageFamilia>(1);
    QCOMPARE(window().gridMenuSource(), &dm->dsIrmao);
    const dbw::DataSetModel* model = p->DBGrid1->dataSetModel();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), "NAME");
    // Oldest first: born in 2010, ahead of the one born in 2020.
    QCOMPARE(model->index(0, 0).data().toString(), "Primogênito");
    // The bracket agrees with the age at kNow: 2010-03-01 to 2026-03-10 is 16 years and 9 days.
    QCOMPARE(model->index(0, 1).data().toString(), "01/03/2010 (16,0)");
    // The editor starts from the date alone, not from the decorated text.
    QCOMPARE(model->index(0, 1).data(Qt::EditRole).toString(), "01/03/2010");
    // "New" from the grid's menu, then leaving the grid untouched: the blank row goes.
    p->DBGrid1->setFocus();
    window().DataSetInsert2->trigger();
    // The new blank row is in the dataset, making three.
    QCOMPARE(dm->qryIrmao.rowCount(), 3);
    p->DBEdit6->setFocus();
    // The blank row goes once the focus leaves the grid, possibly after events run; the database
    // still holds three siblings and nothing is reported.
    QTRY_COMPARE(dm->qryIrmao.rowCount(), 2);
    QCOMPARE(scalar("SELECT COUNT(*) FROM IRMAO"), 3);
    QVERIFY(prompter().shown.isEmpty());
}

void TestPages::sessionInsertedTodayAndNow()
{
    auto* p = show<TPageConsultas>(2);
    TfrmTarn& w = window();
    // The sessions page gives the navigator the sessions and the grid menu the session's toys.
    QCOMPARE(w.navigatorSource(), &dm->dsConsulta);
    QCOMPARE(w.gridMenuSource(), &dm->dsBrinquedoNaConsulta);
    QCOMPARE(QApplication::focusWidget(), p->DBEdit19);
    // The date box starts focused and blank once its mask's slashes are removed.
    QVERIFY(p->DBEdit19->text().remove('/').trimmed().isEmpty());
    w.DataSetInsert1->trigger();
    // Insert and save without typing: date and time come from kNow and the patient is the current
    // one, 315.
    w.DataSetPost1->trigger();
    QVERIFY2(prompter().shown.isEmpty(), qPrintable(prompter().shown.join('|')));
    const auto row = direct.select("SELECT DATA, HORA, PACIENTE FROM CONSULTA").rows;
    QCOMPARE(row.size(), 1);
    QCOMPARE(row[0][0].toDate(), kNow.date());
    QCOMPARE(row[0][1].toTime(), kNow.time());
    QCOMPARE(row[0][2].toInt(), 315);
    QCOMPARE(p->DBEdit19->text(), "10/03/2026");
}

void TestPages::toyAddedToANewSessionSavesItFirst()
{
    direct.execute("INSERT INTO BRINQUEDO (ID, BRINQUEDO) VALUES (9, 'Bola')");
    show<TPageConsultas>(2);
    TfrmTarn& w = window();
    w.DataSetInsert1->trigger();
    QCOMPARE(dm->qryConsulta.state(), ds::DataSet::State::Insert);
    w.DataSetInsert2->trigger(); // "New" in the toys grid's menu
    QVERIFY2(prompter().shown.isEmpty(), qPrintable(prompter().shown.join('|')));
    // Adding a toy to an unsaved session first saves the session, which goes back to Browse and is
    // stored.
    QCOMPARE(dm->qryConsulta.state(), ds::DataSet::State::Browse);
    QCOMPARE(scalar("SELECT COUNT(*) FROM CONSULTA WHERE PACIENTE = 315"), 1);
    QCOMPARE(dm->qryBrinquedoNaConsulta.state(), ds::DataSet::State::Insert);
    // The notes timer is running again after the session changed.
    QVERIFY(w.tmrObs.isActive());
}

void TestPages::notesLoadASecondAfterTheLastMove()
{
    // Four sessions for Ana, with notes "notes 1" to "notes 4" dated 2026-01-01 to 2026-01-04.
    for (int i = 1; i <= 4; ++i)
        addSession(i, 315, QDate(2026, 1, i), QStringLiteral("notes %1").arg(i));
    auto* p = show<TPageConsultas>(2);
    TfrmTarn& w = window();
    dbw::DBMemo* memo = p->notesMemo();
    QCOMPARE(memo->objectName(), "mmoConsulta");
    QCOMPARE(memo->font().pointSize(), 10);
    QVERIFY(!memo->isLoaded());
    // Before loading, the memo shows the placeholder "(NOTES)".
    QCOMPARE(memo->toPlainText(), "(NOTES)");
    // Fast moves: each restarts the wait, the memo keeps its placeholder.
    for (int i = 0; i < 3; ++i) {
        QTest::qWait(300);
        w.DataSetNext1->trigger();
        QVERIFY(w.tmrObs.isActive());
        // Over 500 ms left right after each move shows each move restarts the timer; waits of 300
        // ms never let it run out.
        QVERIFY(w.tmrObs.remainingTime() > 500);
        QVERIFY(!memo->isLoaded());
        QCOMPARE(memo->toPlainText(), "(NOTES)");
    }
    // After the last move the timer runs out, the fourth session's notes load and the timer stops.
    QTRY_VERIFY_WITH_TIMEOUT(memo->isLoaded(), 3000);
    QCOMPARE(memo->toPlainText(), "notes 4");
    QVERIFY(!w.tmrObs.isActive());
    // Back to a session: placeholder again; a double-click loads it at once.
    w.DataSetPrior1->trigger();
    QCOMPARE(memo->toPlainText(), "(NOTES)");
    // A double-click loads the notes at once, without waiting for the timer.
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton);
    QVERIFY(memo->isLoaded());
    QCOMPARE(memo->toPlainText(), "notes 3");
}

void TestPages::fontButtonsStayBetween6And30()
{
    auto* p = show<TPageReavaliacoes>(3);
    TNotesPanel* notes = p->notes;
    // Thirty clicks up from 10 stop at 30; forty down stop at 6.
    for (int i = 0; i < 30; ++i)
        notes->btnAumentar->click();
    QCOMPARE(notes->memo->font().pointSize(), 30);
    for (int i = 0; i < 40; ++i)
        notes->btnDiminuir->click();
    QCOMPARE(notes->memo->font().pointSize(), 6);
    // Each page's memo has its own size.
    QCOMPARE(show<TPageIndicacoes>(4)->notes->memo->font().pointSize(), 10);
}

void TestPages::guidanceKindKeptAcrossPatientsAndCarriedByInsert()
{
    // Kind 2 is added before kind 1, yet the list is ordered by ID, so "Casa" comes first.
    direct.execute("INSERT INTO TIPO_ORIENTACAO (ID, DESCRICAO) VALUES (2, 'Escola')");
    direct.execute("INSERT INTO TIPO_ORIENTACAO (ID, DESCRICAO) VALUES (1, 'Casa')");
    direct.execute(
        "INSERT INTO ORIENTACAO (ID, TIPO, PACIENTE, DATA, CONTEUDO) VALUES (10, 2, 315, '2026-01-01', 'a')");
    direct.execute(
        "INSERT INTO ORIENTACAO (ID, TIPO, PACIENTE, DATA, CONTEUDO) VALUES (11, 1, 315, '2026-01-02', 'b')");
    direct.execute(
        "INSERT INTO ORIENTACAO (ID, TIPO, PACIENTE, DATA, CONTEUDO) VALUES (12, 2, 4, '2026-01-03', 'c')");
    auto* p = show<TPageOrientacoes>(5);
    TfrmTarn& w = window();
    QCOMPARE(p->cbxTipoOrientacao->count(), 2);
    QCOMPARE(p->cbxTipoOrientacao->itemText(0), "Casa"); // by ID
    // 0 means no kind chosen: guidance stays closed, and search and insert are disabled.
    QCOMPARE(p->chosenKind(), 0);
    QVERIFY(!dm->qryOrientacao.isActive());
    QVERIFY(!p->btnLocalizar->isEnabled());
    QVERIFY(!w.DataSetInsert1->isEnabled());
    QCOMPARE(QApplication::focusWidget(), p->cbxTipoOrientacao);
    // No kind: a change of patient shows nothing still, and nothing can be inserted.
    dm->qryPaciente.last();
    dm->qryPaciente.first();
    QVERIFY(!dm->qryOrientacao.isActive());
    QVERIFY(!w.DataSetInsert1->isEnabled());

    p->cbxTipoOrientacao->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the page's handler is called directly.
    p->cbxTipoOrientacaoClick(1);
    QCOMPARE(p->chosenKind(), 2);
    QCOMPARE(dm->ChosenGuidanceKind(), 2);
    QVERIFY(p->btnLocalizar->isEnabled());
    // Only Ana's guidance of kind 2, ID 10, is listed; ID 11 is of another kind.
    QCOMPARE(dm->qryOrientacao.rowCount(), 1);
    QCOMPARE(dm->qryOrientacao.fieldByName("ID")->asInteger(), 10);
    // Carla becomes current and the kind stays chosen: her ID 12 is listed.
    dm->qryPaciente.last(); // Carla: her guidance of the same kind
    QCOMPARE(dm->qryOrientacao.rowCount(), 1);
    QCOMPARE(dm->qryOrientacao.fieldByName("ID")->asInteger(), 12);
    w.selectTab(0);
    w.selectTab(5);
    // Leaving and coming back to the tab keeps the chosen kind.
    QCOMPARE(p->chosenKind(), 2);
    QCOMPARE(p->cbxTipoOrientacao->currentText(), "Escola");
    w.DataSetInsert1->trigger();
    // The new row takes the chosen kind, kNow's date and the current patient, Carla.
    QCOMPARE(dm->qryOrientacao.fieldByName("TIPO")->asInteger(), 2);
    QCOMPARE(dm->qryOrientacao.fieldByName("DATA")->asDate(), kNow.date());
    QCOMPARE(dm->qryOrientacao.fieldByName("PACIENTE")->asInteger(), 4);
}

void TestPages::guidanceKindsReadAgain()
{
    direct.execute("INSERT INTO TIPO_ORIENTACAO (ID, DESCRICAO) VALUES (1, 'Casa')");
    auto* p = show<TPageOrientacoes>(5);
    QCOMPARE(p->cbxTipoOrientacao->count(), 1);
    // Chooses "Casa", ID 1, as the kind.
    p->cbxTipoOrientacaoClick(0);
    dm->qryTipoOrientacao.append();
    dm->qryTipoOrientacao.fieldByName("DESCRICAO")->setValue("Escola");
    // A second kind is stored through its dataset while the page stays as it was.
    dm->qryTipoOrientacao.post();
    window().selectTab(0);
    window().selectTab(5);
    // Coming back to the tab reads the kinds again and keeps "Casa" chosen.
    QCOMPARE(p->cbxTipoOrientacao->count(), 2);
    QCOMPARE(p->cbxTipoOrientacao->currentText(), "Casa");
    QCOMPARE(p->chosenKind(), 1);
}

void TestPages::caseHistoryReadAfreshAtEachShowing()
{
    direct.execute("INSERT INTO HISTORICO (ID, PACIENTE, DATA, NOTA) VALUES (1, 315, '2026-02-01', 'one')");
    direct.execute("INSERT INTO HISTORICO (ID, PACIENTE, DATA, NOTA) VALUES (2, 4, '2026-02-01', 'other')");
    auto* p = show<TPageHistorico>(6);
    TfrmTarn& w = window();
    // The case history grid owns help context 400.
    QCOMPARE(helpContextOf(p->DBGrid3), 400);
    QCOMPARE(w.navigatorSource(), &dm->dsHistorico);
    QCOMPARE(w.gridMenuSource(), &dm->dsHistorico);
    // Only Ana's row of the two is listed.
    QCOMPARE(dm->qryHistorico.rowCount(), 1);
    QStringList shown;
    for (int c = 0; c < p->DBGrid3->dataSetModel()->columnCount(); ++c)
        if (!p->DBGrid3->isColumnHidden(c))
            shown << p->DBGrid3->dataSetModel()->headerData(c, Qt::Horizontal).toString();
    // Only DATE and REMARKS are shown; every other column is hidden.
    QCOMPARE(shown, QStringList({"DATE", "REMARKS"}));
    // A row added behind the page's back appears only after the tab is left, which closes the
    // dataset, and shown again.
    direct.execute("INSERT INTO HISTORICO (ID, PACIENTE, DATA, NOTA) VALUES (3, 315, '2026-02-02', 'two')");
    w.selectTab(0);
    QVERIFY(!dm->qryHistorico.isActive());
    w.selectTab(6);
    QCOMPARE(dm->qryHistorico.rowCount(), 2);
    // The grid's Delete acts on the case history alone.
    dm->qryHistorico.last();
    // The last row is ID 3; the grid's Delete removes it and leaves the patient and the other
    // rows.
    w.DataSetDelete2->trigger();
    QCOMPARE(scalar("SELECT COUNT(*) FROM HISTORICO"), 2);
    QCOMPARE(scalar("SELECT COUNT(*) FROM HISTORICO WHERE ID = 3"), 0);
}

void TestPages::printButtonsFollowTheReportsMenu_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("report");
    // Each tab with a Print button, with the report entry it must follow; the family tab, 1, has
    // none.
    QTest::newRow("Registration") << 0 << int(PatientReport::GeneralData);
    QTest::newRow("Sessions") << 2 << int(PatientReport::Session);
    QTest::newRow("Revaluations") << 3 << int(PatientReport::Revaluations);
    QTest::newRow("Recommendations") << 4 << int(PatientReport::Recommendations);
    QTest::newRow("Guidelines") << 5 << int(PatientReport::Guidelines);
    QTest::newRow("Case History") << 6 << int(PatientReport::CaseHistory);
}

void TestPages::printButtonsFollowTheReportsMenu()
{
    QFETCH(int, tab);
    QFETCH(int, report);
    window().selectTab(tab);
    QToolButton* print = nullptr;
    // The button is found by its accessible name; should several match, the last found is kept.
    for (QToolButton* b : window().page(tab)->findChildren<QToolButton*>())
        if (b->accessibleName() == "Print")
            print = b;
    QVERIFY(print);
    QVERIFY(print->isVisible());
    // The button's row: the top one, at the page's right end.
    const QRect at(print->mapTo(window().page(tab), QPoint(0, 0)), print->size());
    QVERIFY2(window().page(tab)->width() - at.right() < 20, qPrintable(QString::number(at.right())));
    QVERIFY2(at.top() < 40, qPrintable(QString::number(at.top())));

    QAction* entry = window().reportEntry(PatientReport(report));
    QVERIFY(entry);
    // The entry alone runs the report: here it only counts the clicks.
    QObject::disconnect(entry, &QAction::triggered, nullptr, nullptr);
    QSignalSpy triggered(entry, &QAction::triggered);
    QVERIFY(print->isEnabled());
    // The button's enabled state follows the entry's; a click on a disabled button does nothing.
    entry->setEnabled(false);
    QVERIFY(!print->isEnabled());
    print->click();
    QCOMPARE(triggered.count(), 0);
    entry->setEnabled(true);
    QVERIFY(print->isEnabled());
    print->click();
    // An enabled click triggers the entry exactly once.
    QCOMPARE(triggered.count(), 1);
}

void TestPages::everyControlIsNamedByItsCaption()
{
    // Every tab but the first, which the main window tests cover.
    for (int tab = 1; tab < TfrmTarn::kTabCount; ++tab) {
        window().selectTab(tab);
        TPage* page = window().page(tab);
        QCOMPARE(ownHelpContext(page), 250 + 10 * tab);
        for (QLabel* label : page->findChildren<QLabel*>()) {
            // A control with a caption is named by it, with the mnemonic '&' removed.
            if (QWidget* buddy = label->buddy())
                QCOMPARE(buddy->accessibleName(), label->text().remove('&'));
        }
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // Skipped: hidden widgets, labels, widgets that take no focus, a scroll area's inner
            // widgets, scroll bars and a combo box's own parts. Every other widget needs a name.
            if (!w->isVisibleTo(page) || qobject_cast<QLabel*>(w) || w->focusPolicy() == Qt::NoFocus ||
                !w->parentWidget() || w->parentWidget()->inherits("QAbstractScrollArea") ||
                w->inherits("QScrollBar") || w->parentWidget()->inherits("QComboBox"))
                continue;
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(page->objectName() + ':' + w->objectName()));
        }
        // The heading reads as the open patient's name.
        auto* heading = page->findChild<dbw::DBText*>();
        // The page's heading, a DBText, reads as Ana, the current patient.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(heading);
        QCOMPARE(a->text(QAccessible::Name), "Ana");
    }
}

void TestPages::textFromAssistiveTechnologyIsSaved_data()
{
    // Assistive technology can set the whole value or insert text at a position; both must reach
    // the dataset.
    QTest::addColumn<bool>("insert");
    QTest::newRow("set text") << false;
    QTest::newRow("insert text") << true;
}

void TestPages::textFromAssistiveTechnologyIsSaved()
{
    QFETCH(bool, insert);
    auto* p = show<TPageIndicacoes>(4);
    // A new recommendation row for Ana, whose line box then receives the text.
    window().DataSetInsert1->trigger();
    dbw::DBEdit* edit = p->edtLinha;
    edit->setFocus();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(edit);
    QVERIFY(a);
    if (insert)
        a->editableTextInterface()->insertText(0, "Fonoaudiologia");
    else
        a->setText(QAccessible::Value, "Fonoaudiologia");
    // The box shows the text as if typed, and the save stores it for patient 315.
    QCOMPARE(edit->text(), "Fonoaudiologia");
    window().DataSetPost1->trigger();
    QVERIFY2(prompter().shown.isEmpty(), qPrintable(prompter().shown.join('|')));
    QCOMPARE(scalar("SELECT COUNT(*) FROM INDICACAO WHERE INDICACAO = 'Fonoaudiologia' AND PACIENTE = 315"),
             1);
}

// Creates the application object and runs every test slot.
QTEST_MAIN(TestPages)
#include "tst_pages.moc"

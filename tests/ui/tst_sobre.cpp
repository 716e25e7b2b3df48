#include "ui/fileversion.h"
#include "ui/hyperlink.h"
#include "ui/linkcaption.h"
#include "ui/sobre.h"
#include "ui/urlopener.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

class TestSobre : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void versionText_data();
    void versionText();
    void mailLink_data();
    void mailLink();
    void otherLinkKinds();
    void captionFollowsTheAddressOnlyWhileEmpty();

    void aboutBoxShowsTheVersionBesideItsCaption();
    void aboutLinkOpensMailWithVersionedSubjectAndTurnsPurple();
    void contactsComeFromTheSettings();
    void closesWithOkOrEnterButNotEscape();
    void linksTakeTheFocusAndOpenWithEnter();
    void enterAfterAClickedLinkPressesOk();

private:
    // Links handed to the opener, in the order they were opened.
    QStringList m_opened;
    // The opener that setUrlOpener replaced. cleanup restores it so the recorder, which captures
    // `this`, does not stay installed.
    UrlOpener m_previousOpener;
};

void TestSobre::initTestCase()
{
    // Standard locations point at test directories, not the user's own.
    QStandardPaths::setTestModeEnabled(true);
}

void TestSobre::init()
{
    // Removes contact entries that contactsComeFromTheSettings writes, so each box starts from the
    // defaults.
    QSettings(QStringLiteral("Ludora"), QStringLiteral("Ludora")).remove(QStringLiteral("about"));
    // The version that the box tests expect in the version label and in the mail subject.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.0.0"));
    m_opened.clear();
    m_previousOpener = setUrlOpener([this](const QUrl& link) {
        m_opened << link.toString();
        return true;
    });
}

void TestSobre::cleanup()
{
    setUrlOpener(m_previousOpener);
}

void TestSobre::versionText_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("text");
    QTest::newRow("four numbers") << "1.1.0.0"
                                  << "1.1.0.0";
    QTest::newRow("missing numbers are zero") << "2.3"
                                              << "2.3.0.0";
    QTest::newRow("beyond four cut") << "1.2.3.4.5"
                                     << "1.2.3.4";
    QTest::newRow("suffix ignored") << "3.0.1-beta"
                                    << "3.0.1.0";
    QTest::newRow("no version") << ""
                                << "";
    QTest::newRow("not a version") << "beta"
                                   << "";
}

void TestSobre::versionText()
{
    QFETCH(QString, version);
    QFETCH(QString, text);
    // Both forms must agree: the one given a string and the one that reads the application
    // version.
    QCOMPARE(FileVersionText(version), text);
    QCoreApplication::setApplicationVersion(version);
    QCOMPARE(FileVersionText(), text);
}

// Subject and body go into the link as typed, without percent-encoding; "?" starts the first
// parameter and "&" joins the second.
void TestSobre::mailLink_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("link");
    QTest::newRow("address only") << ""
                                  << ""
                                  << "mailto:a@b.example";
    QTest::newRow("subject, unescaped") << "Olá a todos"
                                        << ""
                                        << "mailto:a@b.example?subject=Olá a todos";
    QTest::newRow("body alone after ?") << ""
                                        << "Hi"
                                        << "mailto:a@b.example?body=Hi";
    QTest::newRow("body after subject with &") << "S"
                                               << "Hi"
                                               << "mailto:a@b.example?subject=S&body=Hi";
}

void TestSobre::mailLink()
{
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QString, link);
    THyperLink mail;
    mail.setURL("a@b.example");
    mail.setSubject(subject);
    mail.setBody(body);
    int handlerRuns = 0;
    // The handler fails if a link was already opened, so OnClick must run before the opener. Click
    // must also run it exactly once.
    mail.OnClick = [&] {
        QVERIFY(m_opened.isEmpty()); // the owner's handler runs before the link opens
        ++handlerRuns;
    };
    mail.Click();
    QCOMPARE(handlerRuns, 1);
    QCOMPARE(m_opened, QStringList{link});
}

void TestSobre::otherLinkKinds()
{
    THyperLink web;
    web.setLinkType(THyperLink::TLinkType::ltHttp);
    web.setURL("ludora.example");
    web.setSubject("ignored");
    QCOMPARE(web.Link(), QStringLiteral("http://www.ludora.example"));
    THyperLink file;
    file.setLinkType(THyperLink::TLinkType::ltFile);
    file.setURL("/tmp/sheet.pdf");
    QCOMPARE(file.Link(), QStringLiteral("file:/tmp/sheet.pdf"));
}

// The caption takes the address only while it is empty, so a second setURL changes URL() but not
// the shown text.
void TestSobre::captionFollowsTheAddressOnlyWhileEmpty()
{
    THyperLink link;
    QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(link.font().underline());
    link.setURL("first@ludora.example");
    QCOMPARE(link.text(), QStringLiteral("first@ludora.example"));
    link.setURL("second@ludora.example");
    QCOMPARE(link.text(), QStringLiteral("first@ludora.example"));
    QCOMPARE(link.URL(), QStringLiteral("second@ludora.example"));
}

// The version label sits on Label1's row, 11 pixels right of its right edge (398 to 409). With no
// version the label is empty and HyperLink2's subject ends in a bare space.
void TestSobre::aboutBoxShowsTheVersionBesideItsCaption()
{
    TfrmSobre box;
    QCOMPARE(box.windowTitle(), QStringLiteral("About"));
    QCOMPARE(box.size(), QSize(594, 396));
    QCOMPARE(box.lblVersao->text(), QStringLiteral("1.1.0.0"));
    QCOMPARE(box.Label1->text(), QStringLiteral("Version:"));
    QCOMPARE(box.Label1->geometry().right() + 1, 398);
    QCOMPARE(box.lblVersao->pos(), QPoint(409, 219));
    QCOMPARE(box.Label1->y(), 219);
    QCOMPARE(box.Button1->geometry(), QRect(507, 354, 75, 25));

    QCoreApplication::setApplicationVersion(QString());
    TfrmSobre unversioned;
    QCOMPARE(unversioned.lblVersao->text(), QString());
    QCOMPARE(unversioned.HyperLink2->Subject(), TfrmSobre::kSubject + " ");
}

void TestSobre::aboutLinkOpensMailWithVersionedSubjectAndTurnsPurple()
{
    TfrmSobre box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // linkColour(false) is the unvisited colour and linkColour(true) the visited one. Only the
    // clicked link changes, and a new box starts unvisited again.
    QCOMPARE(box.HyperLink1->palette().color(QPalette::WindowText), linkColour(false));
    QTest::mouseClick(box.HyperLink1, Qt::LeftButton);
    QCOMPARE(m_opened, QStringList{QString::fromUtf8(
                           "mailto:support@ludora.example?subject=Comentários ao programa Ludora "
                           "1.1.0.0")});
    QCOMPARE(box.HyperLink1->palette().color(QPalette::WindowText), linkColour(true));
    QCOMPARE(box.HyperLink2->palette().color(QPalette::WindowText), linkColour(false));

    // A new box is a new showing: its links are blue again.
    TfrmSobre next;
    QCOMPARE(next.HyperLink1->palette().color(QPalette::WindowText), linkColour(false));
}

// The name, mail and rights entries are synced before the box is built, because the box reads them
// when it is constructed. HyperLink1 keeps its own caption whatever the settings hold.
void TestSobre::contactsComeFromTheSettings()
{
    QSettings settings(QStringLiteral("Ludora"), QStringLiteral("Ludora"));
    settings.setValue("about/development/name", "Dev Team");
    settings.setValue("about/development/mail", "dev@team.example");
    settings.setValue("about/rights", "Rights line");
    settings.sync();
    TfrmSobre box;
    QCOMPARE(box.HyperLink2->text(), QStringLiteral("Dev Team"));
    QCOMPARE(box.HyperLink2->accessibleName(), QStringLiteral("Dev Team"));
    QCOMPARE(box.HyperLink2->Link(),
             QString::fromUtf8("mailto:dev@team.example?subject=Comentários ao programa Ludora 1.1.0.0"));
    QCOMPARE(box.Label5->text(), QStringLiteral("Rights line"));
    QVERIFY(box.Label5->font().italic());
    QCOMPARE(box.HyperLink1->text(), QStringLiteral("Ludora support"));
}

// Escape must leave the box open, and Return accepts it. The same box is then run again to show
// that OK also accepts.
void TestSobre::closesWithOkOrEnterButNotEscape()
{
    TfrmSobre box;
    QTimer::singleShot(0, &box, [&box] {
        QTest::keyClick(&box, Qt::Key_Escape);
        QVERIFY(box.isVisible());
        QTest::keyClick(&box, Qt::Key_Return);
    });
    QCOMPARE(box.exec(), int(QDialog::Accepted));

    QTimer::singleShot(0, &box, [&box] { box.Button1->click(); });
    QCOMPARE(box.exec(), int(QDialog::Accepted));
}

// OK has the focus at first (Enter closes the box); Tab reaches each link, and Enter there opens it
// instead of closing the box.
void TestSobre::linksTakeTheFocusAndOpenWithEnter()
{
    // The box is shown and made active so that focus moves really happen; OK starts with the
    // focus.
    TfrmSobre box;
    box.show();
    QApplication::setActiveWindow(&box);
    QVERIFY(QTest::qWaitForWindowActive(&box));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box.Button1));
    QTest::keyClick(box.Button1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box.HyperLink1));
    QTest::keyClick(box.HyperLink1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box.HyperLink2));
    // Return on a focused link opens it once, keeps the box open and gives the link the visited
    // colour.
    QTest::keyClick(box.HyperLink2, Qt::Key_Return);
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(m_opened[0].startsWith("mailto:"));
    QVERIFY(box.isVisible());
    QCOMPARE(box.HyperLink2->palette().color(QPalette::WindowText), linkColour(true));
}

// A click on a link opens it and leaves the focus on OK: Enter then closes the box, not the link again.
void TestSobre::enterAfterAClickedLinkPressesOk()
{
    TfrmSobre box;
    QWidget* focusAfterClick = nullptr;
    // After the click, Return goes to whatever has the focus, or to the box if nothing does. If
    // the box is still open it is rejected, so exec returns and the Accepted check fails instead
    // of hanging.
    QTimer::singleShot(0, &box, [&] {
        QApplication::setActiveWindow(&box);
        (void)QTest::qWaitForWindowActive(&box);
        QTest::mouseClick(box.HyperLink1, Qt::LeftButton);
        focusAfterClick = QApplication::focusWidget();
        QTest::keyClick(focusAfterClick ? focusAfterClick : &box, Qt::Key_Return);
        if (box.isVisible())
            box.reject();
    });
    QCOMPARE(box.exec(), int(QDialog::Accepted));
    // The click must leave the focus on OK, and Return must not open the link a second time.
    QCOMPARE(focusAfterClick, static_cast<QWidget*>(box.Button1));
    QCOMPARE(m_opened.size(), 1);
}

QTEST_MAIN(TestSobre)
#include "tst_sobre.moc"

/*
 * Creates the Help menu's three actions and routes them, and F1, to one help viewer created on
 * first use. The number of a topic comes from a widget through helpContextOf and becomes a file
 * through helpTopicFile. The Context action follows every focus change. An application-wide event
 * filter, installed in the constructor and removed in the destructor, sees F1 before any control
 * does.
 */
#include "ui/helprouter.h"

#include "ui/helpcontext.h"
#include "ui/helptopics.h"
#include "ui/helpviewer.h"
#include "ui/urlopener.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QUrl>

THelpRouter::THelpRouter(QWidget* window) : QObject(window), m_window(window)
{
    HelpContents1 = new QAction(QStringLiteral("Content"), this);
    HelpContents1->setObjectName(QStringLiteral("HelpContents1"));
    HelpContents1->setToolTip(QStringLiteral("Help Contents"));
    HelpContents1->setStatusTip(QStringLiteral("Help Contents"));
    // Checked once, at creation: help installed afterwards leaves Content disabled for the life of
    // this router.
    HelpContents1->setEnabled(!helpContentsFile().isEmpty());
    connect(HelpContents1, &QAction::triggered, this, &THelpRouter::showContents);

    HelpContextAction1 = new QAction(QStringLiteral("Context"), this);
    HelpContextAction1->setObjectName(QStringLiteral("HelpContextAction1"));
    connect(HelpContextAction1, &QAction::triggered, this, [this] { helpOnFocus(); });

    HomePage1 = new QAction(QStringLiteral("Home Page"), this);
    HomePage1->setObjectName(QStringLiteral("HomePage1"));
    connect(HomePage1, &QAction::triggered, this, [] { openUrl(QUrl(homePageAddress())); });

    connect(qApp, &QApplication::focusChanged, this, &THelpRouter::updateContextAction);
    // Sets the starting state, since no focus change may come before the menu is first opened.
    updateContextAction();
    qApp->installEventFilter(this);
}

THelpRouter::~THelpRouter()
{
    qApp->removeEventFilter(this);
}

QString THelpRouter::homePageAddress()
{
    // Read from the user settings on every call; the default applies while the key is absent.
    return QSettings(QStringLiteral("Ludora"), QStringLiteral("Ludora"))
        .value(QStringLiteral("links/homePage"), QStringLiteral("https://www.ludora.example/"))
        .toString();
}

void THelpRouter::updateContextAction()
{
    HelpContextAction1->setEnabled(helpContextOf(QApplication::focusWidget()) != 0);
}

THelpViewer& THelpRouter::ensureViewer()
{
    // The viewer has no parent, so it is a separate top-level window owned by m_viewer; the anchor
    // only decides where it first opens.
    if (!m_viewer) {
        m_viewer = std::make_unique<THelpViewer>();
        m_viewer->setAnchor(m_window);
    }
    return *m_viewer;
}

void THelpRouter::showContents()
{
    ensureViewer().showContents();
}

bool THelpRouter::showContext(int context)
{
    const QString file = helpTopicFile(context);
    if (file.isEmpty())
        return false;
    ensureViewer().showFile(file);
    return true;
}

bool THelpRouter::helpOnFocus()
{
    return showContext(helpContextOf(QApplication::focusWidget()));
}

void THelpRouter::closeViewer()
{
    if (m_viewer)
        m_viewer->close();
}

bool THelpRouter::eventFilter(QObject* watched, QEvent* event)
{
    // F1 is taken at its first stop, the control that has the keyboard, and goes no further.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            auto* target = static_cast<QWidget*>(watched);
            // Only F1 in this window, or in a window whose parent is this window, shows help, and
            // a number without a topic shows nothing.
            if (target->window() == m_window || target->window()->parentWidget() == m_window)
                showContext(helpContextOf(target));
            // F1 is swallowed in every case, in other windows too, so no control or later filter
            // ever receives it.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

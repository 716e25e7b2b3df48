/*
 * Holds the fixed table of help topics and turns a help context number, or the contents page, into
 * a file in the "help" folder beside the executable. The table is built once, on first use, and
 * shared by every caller.
 */
#include "ui/helptopics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

const QList<HelpTopic>& helpTopics()
{
    // The order here is the order of the viewer's list, after its own Contents entry.
    static const QList<HelpTopic> topics = {
        {10, QStringLiteral("mainwindow.html"), QStringLiteral("The main window")},
        {110, QStringLiteral("workarea.html"), QStringLiteral("The work area and the tabs")},
        {120, QStringLiteral("navigator.html"), QStringLiteral("The navigator")},
        {250, QStringLiteral("registration.html"), QStringLiteral("Registration")},
        {260, QStringLiteral("family.html"), QStringLiteral("Family")},
        {270, QStringLiteral("sessions.html"), QStringLiteral("Sessions")},
        {280, QStringLiteral("revaluations.html"), QStringLiteral("Revaluations")},
        {290, QStringLiteral("recommendations.html"), QStringLiteral("Recommendations")},
        {300, QStringLiteral("guidelines.html"), QStringLiteral("Guidelines")},
        {310, QStringLiteral("casehistory.html"), QStringLiteral("Case History")},
        {400, QStringLiteral("casehistorygrid.html"), QStringLiteral("The case history list")},
        {0, QStringLiteral("accounts.html"), QStringLiteral("Accounts and logging in")},
        {0, QStringLiteral("history.html"), QStringLiteral("History of changes and deleted records")},
        {0, QStringLiteral("backup.html"), QStringLiteral("Backup and restore")},
    };
    return topics;
}

QString helpFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("help"));
}

QString helpContentsFile()
{
    const QString file = QDir(helpFolder()).absoluteFilePath(QStringLiteral("index.html"));
    // Checks that the file exists, so a missing help installation gives the empty text.
    return QFileInfo::exists(file) ? file : QString();
}

QString helpTopicFile(int context)
{
    // Also keeps the entries that carry 0 (contents only) from ever being found by number.
    if (context == 0)
        return {};
    // The first match wins; the topic file is not checked for existence, so a missing topic
    // reaches the viewer, which shows its missing-topic text.
    for (const HelpTopic& t : helpTopics())
        if (t.context == context)
            return QDir(helpFolder()).absoluteFilePath(t.file);
    return {};
}

#pragma once

#include <QList>
#include <QString>

// The program's help: HTML topics in the "help" folder beside the program. Each help context number
// that the windows carry has its topic; the contents list shows the topics in this order.
struct HelpTopic
{
    int context; // 0: reached from the contents only
    QString file;
    QString title;
};

const QList<HelpTopic>& helpTopics();
QString helpFolder();
// The contents page; empty when the help is not installed.
QString helpContentsFile();
// The topic of a help context number; empty when none has that number.
QString helpTopicFile(int context);

#pragma once

#include <QWidget>

class QListWidget;
class QTextBrowser;

// The help window: the list of topics on the left, the topic on the right. Links between topics
// are followed inside the window.
class THelpViewer : public QWidget
{
    Q_OBJECT

public:
    explicit THelpViewer(QWidget* parent = nullptr);

    void showContents();
    void showFile(const QString& file);
    // The file shown now.
    QString currentFile() const;

    QListWidget* lstContents;
    QTextBrowser* txtTopic;

private:
    void selectCurrentTopic();
};

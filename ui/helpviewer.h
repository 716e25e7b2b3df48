#pragma once

#include <QPointer>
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

    // The window the help belongs to: the help opens over its middle.
    void setAnchor(QWidget* window) { m_anchor = window; }

    void showContents();
    void showFile(const QString& file);
    // The file shown now.
    QString currentFile() const;

    QListWidget* lstContents;
    QTextBrowser* txtTopic;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void selectTopic(const QUrl& source);

    QPointer<QWidget> m_anchor;
    bool m_placed = false;
};

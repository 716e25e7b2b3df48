/*
 * Builds the help window: a list that holds a Contents entry and then each topic, and a text
 * browser for the page. Each list item keeps its file name under Qt::UserRole. Activating an item
 * or moving to it loads that file. Each page change in the browser, a followed link included,
 * selects the item with the same file name, so the list and the page stay in step. The first show
 * places the window over the anchor and inside the screen.
 */
#include "ui/helpviewer.h"

#include "ui/helptopics.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScreen>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>

#include <algorithm>
#include <utility>

THelpViewer::THelpViewer(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("helpViewer"));
    setWindowTitle(QStringLiteral("Ludora Help"));
    resize(760, 520);

    auto* splitter = new QSplitter(this);
    lstContents = new QListWidget(splitter);
    lstContents->setObjectName(QStringLiteral("lstContents"));
    lstContents->setAccessibleName(QStringLiteral("Contents"));
    auto* contents = new QListWidgetItem(QStringLiteral("Contents"), lstContents);
    contents->setData(Qt::UserRole, QStringLiteral("index.html"));
    for (const HelpTopic& topic : helpTopics()) {
        auto* item = new QListWidgetItem(topic.title, lstContents);
        item->setData(Qt::UserRole, topic.file);
    }
    txtTopic = new QTextBrowser(splitter);
    txtTopic->setObjectName(QStringLiteral("txtTopic"));
    txtTopic->setAccessibleName(QStringLiteral("Topic"));
    // Lets links between topics be plain file names, resolved against the help folder.
    txtTopic->setSearchPaths({helpFolder()});
    splitter->addWidget(lstContents);
    splitter->addWidget(txtTopic);
    // Extra width goes to the topic pane when the window is resized.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 560});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);

    connect(lstContents, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        showFile(QDir(helpFolder()).absoluteFilePath(item->data(Qt::UserRole).toString()));
    });
    connect(lstContents, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // A null item loads nothing, and an item that names the file already shown is not loaded
        // again; the comparison uses the file name only.
        if (item && QFileInfo(currentFile()).fileName() != item->data(Qt::UserRole).toString())
            showFile(QDir(helpFolder()).absoluteFilePath(item->data(Qt::UserRole).toString()));
    });
    // The new source comes with the signal: the browser's own source() still names the previous topic.
    connect(txtTopic, &QTextBrowser::sourceChanged, this, &THelpViewer::selectTopic);
}

void THelpViewer::showContents()
{
    showFile(QDir(helpFolder()).absoluteFilePath(QStringLiteral("index.html")));
}

void THelpViewer::showFile(const QString& file)
{
    // A missing file gets an explanation in place of the page; the escaped path cannot break the
    // HTML.
    if (QFileInfo::exists(file))
        txtTopic->setSource(QUrl::fromLocalFile(file));
    else
        txtTopic->setHtml(QStringLiteral("<p>The help topic %1 is missing. Reinstalling Ludora puts it "
                                         "back.</p>")
                              .arg(file.toHtmlEscaped()));
    // Shown, raised and activated each time, so a help window that is already open comes in front
    // of the program again.
    show();
    raise();
    activateWindow();
}

QString THelpViewer::currentFile() const
{
    return txtTopic->source().toLocalFile();
}

void THelpViewer::selectTopic(const QUrl& source)
{
    const QString name = QFileInfo(source.toLocalFile()).fileName();
    // Blocking the list's signals keeps the row change from reaching currentItemChanged and
    // loading the file a second time.
    const QSignalBlocker block(lstContents);
    // Matched by file name only; a page that has no item, such as a missing topic, clears the
    // selection.
    for (int i = 0; i < lstContents->count(); ++i)
        if (lstContents->item(i)->data(Qt::UserRole).toString() == name) {
            lstContents->setCurrentRow(i);
            return;
        }
    lstContents->setCurrentRow(-1);
}

void THelpViewer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // exchange returns the old flag and sets it, so only the first show places the window; later
    // shows leave it where the user put it.
    if (std::exchange(m_placed, true))
        return;
    // The first time over the middle of the program's window, within the screen.
    QRect frame = frameGeometry();
    // The anchor's screen when there is an anchor, otherwise the viewer's own; a hidden anchor
    // still lends its screen.
    const QScreen* s = m_anchor ? m_anchor->screen() : screen();
    if (m_anchor && m_anchor->isVisible())
        frame.moveCenter(m_anchor->frameGeometry().center());
    else if (s)
        frame.moveCenter(s->availableGeometry().center());
    if (s) {
        const QRect free = s->availableGeometry();
        // The clamp keeps the frame inside the free area, and max keeps the upper bound from
        // falling below the lower bound when the window is larger than the screen, which pins it
        // to the left or top edge. Example: free area 0..1919, width 760, left 1500: the bound is
        // 1919 - 760 = 1159, so left becomes 1159.
        frame.moveLeft(
            std::clamp(frame.left(), free.left(), std::max(free.left(), free.right() - frame.width())));
        frame.moveTop(
            std::clamp(frame.top(), free.top(), std::max(free.top(), free.bottom() - frame.height())));
    }
    move(frame.topLeft());
}

#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QWidget;
class THelpViewer;

// Every help request of the program: the Help menu's "Content", "Context" and "Home Page", and F1,
// which shows the topic of the focused control or of its nearest parent that has a help context
// number. Topics open in one help window, closed with the program.
class THelpRouter : public QObject
{
    Q_OBJECT

public:
    explicit THelpRouter(QWidget* window);
    ~THelpRouter() override;

    QAction* HelpContents1;      // "Content"
    QAction* HelpContextAction1; // "Context": enabled while the focus has a number
    QAction* HomePage1;          // "Home Page"

    void showContents();
    // Shows the topic of a number; false (nothing shown) when none has it.
    bool showContext(int context);
    // F1: the topic of the focused control.
    bool helpOnFocus();
    void closeViewer();
    THelpViewer* viewer() const { return m_viewer.get(); }

    // The home page address (a setting).
    static QString homePageAddress();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateContextAction();
    THelpViewer& ensureViewer();

    QWidget* m_window;
    std::unique_ptr<THelpViewer> m_viewer;
};

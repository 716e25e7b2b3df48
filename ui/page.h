#pragma once

#include <QShowEvent>
#include <QWidget>

class TfrmTarn;

// One page of the main window. `pageShow` runs each time the page comes in front (and when the window
// is first shown with the page in front): it points the navigator at the page's data and moves the focus.
class TPage : public QWidget
{
    Q_OBJECT

public:
    TPage(TfrmTarn& window, QWidget* parent = nullptr) : QWidget(parent), m_window(window) {}
    TfrmTarn& window() const { return m_window; }

protected:
    virtual void pageShow() = 0;
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        if (!event->spontaneous())
            pageShow();
    }

private:
    TfrmTarn& m_window;
};

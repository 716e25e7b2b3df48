#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace ludora::report {

// Every question and message of the preview goes through here, so that tests can answer them.
class PreviewPrompts
{
public:
    virtual ~PreviewPrompts() = default;
    // Empty when the user cancels.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& filter) = 0;
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& filter) = 0;
    virtual void showError(QWidget* parent, const QString& message) = 0;
    virtual void showMessage(QWidget* parent, const QString& message) = 0;
    // Lets the user choose a printer and pages; false when cancelled. fromPage and toPage are 1-based,
    // 0 and 0 for all pages.
    virtual bool choosePrinter(QWidget* parent, QPrinter& printer, int pageCount, int& fromPage,
                               int& toPage) = 0;
    virtual bool setUpPage(QWidget* parent, QPrinter& printer) = 0;
};

// The system's own dialogs and message boxes.
class DialogPrompts : public PreviewPrompts
{
public:
    QString saveFileName(QWidget* parent, const QString& caption, const QString& filter) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& filter) override;
    void showError(QWidget* parent, const QString& message) override;
    void showMessage(QWidget* parent, const QString& message) override;
    bool choosePrinter(QWidget* parent, QPrinter& printer, int pageCount, int& fromPage,
                       int& toPage) override;
    bool setUpPage(QWidget* parent, QPrinter& printer) override;
};

} // namespace ludora::report

#pragma once

#include <QLabel>

class QKeyEvent;

// A caption that acts as a link: blue and underlined with a hand cursor, purple once used. It takes the
// focus from Tab or a click, and Enter or Space acts as a click.
class TLinkCaption : public QLabel
{
    Q_OBJECT

public:
    explicit TLinkCaption(const QString& text, QWidget* parent = nullptr);
    bool isUsed() const { return m_used; }
    void setUsed(bool used);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_used = false;
};

// The colours of links, shared by every link-like control.
QColor linkColour(bool used);

// What every link-like label shares: it takes the focus from Tab or a click; Enter, Return or Space
// opens it; the focus shows as a dotted frame.
void makeFocusableLink(QLabel* link);
bool isLinkOpenKey(const QKeyEvent* event);
void paintLinkFocus(QLabel* link);

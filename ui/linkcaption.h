#pragma once

#include <QLabel>

// A caption that acts as a link: blue and underlined with a hand cursor, purple once used.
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

private:
    bool m_used = false;
};

// The colours of links, shared by every link-like control.
QColor linkColour(bool used);

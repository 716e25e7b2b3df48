#pragma once

#include <QLabel>

#include <functional>

// A text label that behaves as a link: blue and underlined with a hand cursor, purple once clicked. It
// takes the focus from Tab or a click, and Enter or Space acts as a click.
// A click runs OnClick, then hands the link to the system (a mail program, browser or file viewer) through
// openUrl, which tests can replace.
class THyperLink : public QLabel
{
    Q_OBJECT

public:
    enum class TLinkType
    {
        ltMail,
        ltHttp,
        ltFile
    };
    Q_ENUM(TLinkType)

    explicit THyperLink(QWidget* parent = nullptr);

    TLinkType LinkType() const { return m_linkType; }
    void setLinkType(TLinkType type) { m_linkType = type; }
    // The address without its scheme: a mail address, a web address without its leading www., or a file
    // path. Writing it into a link without caption makes it the caption.
    QString URL() const { return m_url; }
    void setURL(const QString& url);
    // Mail links only; empty for none.
    QString Subject() const { return m_subject; }
    void setSubject(const QString& subject) { m_subject = subject; }
    QString Body() const { return m_body; }
    void setBody(const QString& body) { m_body = body; }

    // What a click opens. Subject and body go in as they are.
    QString Link() const;

    // Runs before the link is opened.
    std::function<void()> OnClick;

    // As if the user clicked the label.
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setColour(const QColor& colour);

    TLinkType m_linkType = TLinkType::ltMail;
    QString m_url;
    QString m_subject;
    QString m_body;
};

/*
 * The About box: a white framed panel with a drawn picture, the version and two mail links. The
 * link names, their targets and the rights line come from the settings' about group, with built-in
 * fallbacks. The constructor builds the controls first; FormCreate then fills in the version, so
 * it needs lblVersao and both links to exist. Captions end at one right edge and values start at
 * one left edge, so each row reads as caption and value across a gap. Escape is swallowed, so only
 * OK, Enter or the close box closes the box.
 */
#include "ui/sobre.h"

#include "ui/fileversion.h"
#include "ui/hyperlink.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSettings>

namespace {

// Captions end at x 398 and values start at x 409, which leaves an 11-pixel gap in every row.
constexpr int kCaptionRight = 398;
constexpr int kValueLeft = 409;

struct AboutSettings
{
    QString authorName;
    QString authorMail;
    QString developmentName;
    QString developmentMail;
    QString rights;
};

AboutSettings readAboutSettings()
{
    QSettings settings(QStringLiteral("Ludora"), QStringLiteral("Ludora"));
    settings.beginGroup(QStringLiteral("about"));
    // The fallback is passed to value(), so a key absent from the settings yields it, while a key
    // present but empty stays empty.
    const auto read = [&](const char* key, const char* fallback) {
        return settings.value(QLatin1String(key), QString::fromUtf8(fallback)).toString();
    };
    return {read("author/name", "Ludora support"), read("author/mail", "support@ludora.example"),
            read("development/name", "Ludora development"),
            read("development/mail", "development@ludora.example"),
            read("rights", "Ludora is the property of its rights holder. All rights reserved.")};
}

// The program's picture: a few toy blocks and the program's name.
QPixmap programPicture()
{
    // Drawn at 556×200 and later scaled to fit Image1, keeping its proportions.
    QPixmap picture(556, 200);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor blocks[] = {QColor(0xE5, 0x73, 0x73), QColor(0xFF, 0xD5, 0x4F), QColor(0x64, 0xB5, 0xF6),
                             QColor(0x81, 0xC7, 0x84)};
    // Four blocks 48 pixels wide, with left edges 58 apart, leave 10-pixel gaps: x is 40, 98, 156
    // and 214.
    int x = 40;
    for (const QColor& colour : blocks) {
        painter.setBrush(colour);
        painter.setPen(colour.darker(130));
        painter.drawRoundedRect(QRect(x, 110, 48, 48), 6, 6);
        x += 58;
    }
    painter.setPen(QColor(0x3F, 0x51, 0xB5));
    painter.setFont(QFont(QStringLiteral("Tahoma"), 40, QFont::Bold));
    painter.drawText(QRect(40, 20, 480, 80), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Ludora"));
    return picture;
}

QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAccessibleName(text);
    label->adjustSize();
    return label;
}

void placeRightAligned(QLabel* label, int right, int top)
{
    // The label is sized first so that its left edge is the right edge minus its own width; for
    // example, a 60-pixel caption at right 398 lands at x 338.
    label->adjustSize();
    label->move(right - label->width(), top);
}

} // namespace

const QString TfrmSobre::kSubject = QStringLiteral("Comentários ao programa Ludora");

TfrmSobre::TfrmSobre(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSobre"));
    setWindowTitle(QStringLiteral("About"));
    setAccessibleName(windowTitle());
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(594, 396);
    buildControls();
    Button1->setFocus(); // Enter closes the box; Tab reaches the links
    FormCreate();
}

void TfrmSobre::buildControls()
{
    const AboutSettings about = readAboutSettings();

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 576, 332);
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);
    // contentsRect excludes the frame, so the children placed from it stay inside the border.
    const QRect inside = Panel1->contentsRect();

    Label5 = makeLabel(QStringLiteral("Label5"), about.rights, Panel1);
    QFont italic = Label5->font();
    italic.setItalic(true);
    Label5->setFont(italic);
    Label5->setAlignment(Qt::AlignCenter);
    const int rightsHeight = Label5->sizeHint().height();
    // The rights line sits at the panel's inner bottom, with its height taken from its size hint.
    // bottom() + 1 is used because QRect::bottom is the last pixel row.
    Label5->setGeometry(inside.left(), inside.bottom() + 1 - rightsHeight, inside.width(), rightsHeight);

    const QRect above(inside.left(), inside.top(), inside.width(), inside.height() - rightsHeight);
    Shape1 = new QWidget(Panel1);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(above);
    Shape1->setAutoFillBackground(true);
    Shape1->setPalette(white);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("Ludora"));
    // The picture keeps 10 pixels from the sides and the top, and 3 from the rights line.
    Image1->setGeometry(above.adjusted(10, 10, -10, -3));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(programPicture().scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));

    Label1 = makeLabel(QStringLiteral("Label1"), QStringLiteral("Version:"), Panel1);
    placeRightAligned(Label1, kCaptionRight, 219);
    // Left empty here; FormCreate sets the version text.
    lblVersao = makeLabel(QStringLiteral("lblVersao"), QString(), Panel1);
    lblVersao->move(kValueLeft, 219);

    Label3 = makeLabel(QStringLiteral("Label3"), QStringLiteral("Author ®:"), Panel1);
    placeRightAligned(Label3, kCaptionRight, 238);
    HyperLink1 = new THyperLink(Panel1);
    HyperLink1->setObjectName(QStringLiteral("HyperLink1"));
    HyperLink1->setText(about.authorName);
    HyperLink1->setURL(about.authorMail);
    HyperLink1->setSubject(kSubject);
    HyperLink1->move(kValueLeft, 238);

    Label4 = makeLabel(QStringLiteral("Label4"), QStringLiteral("Development:"), Panel1);
    placeRightAligned(Label4, kCaptionRight, 257);
    HyperLink2 = new THyperLink(Panel1);
    HyperLink2->setObjectName(QStringLiteral("HyperLink2"));
    HyperLink2->setText(about.developmentName);
    HyperLink2->setURL(about.developmentMail);
    HyperLink2->setSubject(kSubject);
    HyperLink2->move(kValueLeft, 257);

    // Runs after the texts are set, so each link's accessible name and size follow the name it
    // shows.
    for (THyperLink* link : {HyperLink1, HyperLink2}) {
        link->setAccessibleName(link->text());
        link->adjustSize();
    }

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(Button1->text());
    Button1->setGeometry(507, 354, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmSobre::FormCreate()
{
    const QString version = FileVersionText();
    lblVersao->setText(version);
    lblVersao->setAccessibleName(version);
    lblVersao->adjustSize();
    // Each link's subject becomes the fixed subject, a space and the version text.
    for (THyperLink* link : {HyperLink1, HyperLink2})
        link->setSubject(link->Subject() + QLatin1Char(' ') + version);
}

void TfrmSobre::keyPressEvent(QKeyEvent* event)
{
    // There is no Cancel: Escape does not close the box.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

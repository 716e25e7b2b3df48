#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class THyperLink;

// The About box: the program's picture, its version and two mail links whose subject carries the version.
// The contacts and the line about the holder of the rights are settings (organisation and application
// "Ludora", group "about"): author/name, author/mail, development/name, development/mail, rights.
class TfrmSobre : public QDialog
{
    Q_OBJECT

public:
    static const QString kSubject;

    explicit TfrmSobre(QWidget* parent = nullptr);

    QFrame* Panel1 = nullptr;
    QWidget* Shape1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblVersao = nullptr;
    QLabel* Label3 = nullptr;
    THyperLink* HyperLink1 = nullptr;
    QLabel* Label4 = nullptr;
    THyperLink* HyperLink2 = nullptr;
    QLabel* Label5 = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void FormCreate();
};

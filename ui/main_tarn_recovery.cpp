// The main window's part in an unattended close and in putting its unsaved rows back at the next start.
#include "ui/main_tarn.h"

#include "lib/dataset/dberror.h"
#include "lib/interaction/prompts.h"

#include <QApplication>
#include <QWidget>

void TfrmTarn::CloseUnattended()
{
    if (m_unattended)
        return;
    m_unattended = true;
    // A question left open is answered as its dialog's close answers it: nothing waits for a user who is
    // gone. The close itself runs once the code that asked has gone on.
    bool asking = false;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        asking = true;
        modal->close();
        if (QApplication::activeModalWidget() == modal)
            break;
    }
    if (asking)
        QTimer::singleShot(0, this, &TfrmTarn::FinishUnattendedClose);
    else
        FinishUnattendedClose();
}

void TfrmTarn::FinishUnattendedClose()
{
    if (m_dm.Connected()) {
        const QList<Tdm::Unsaved> unsaved = m_dm.SettlePending([](const QString&) { return false; });
        if (!unsaved.isEmpty()) {
            try {
                m_dm.KeepPending(unsaved);
            } catch (const std::exception& e) {
                qCritical("Unsaved changes are lost: %s", qPrintable(ds::userMessage(e).text));
            }
        }
    }
    close();
    emit closedUnattended();
}

void TfrmTarn::OfferRecovery()
{
    if (!m_dm.Connected())
        return; // asked again at a start that reaches the data
    const RecoveryFile file = m_dm.recoveryFile();
    if (!file.exists())
        return;
    try {
        const QJsonObject content = file.read();
        const QString question = QStringLiteral("Ludora was closed with unsaved changes of %1: restore them?")
                                     .arg(Tdm::RecoveryPatientName(content));
        if (!prompts::yesNo(this, question, true)) {
            const QString aside = file.setAside(QStringLiteral(".discarded"));
            prompts::message(this, QStringLiteral("The unsaved changes are kept in %1.").arg(aside));
            return;
        }
        m_dm.RestorePending(content);
        file.setAside(QStringLiteral(".restored"));
    } catch (const std::exception& e) {
        const ds::UserMessage message = ds::userMessage(e);
        prompts::error(this, message.text + QStringLiteral("\n\nThey are kept in %1.").arg(file.path()),
                       message.detail);
    }
}

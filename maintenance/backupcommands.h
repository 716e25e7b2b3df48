#pragma once

#include "maintenance/backupsettings.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QWidget;
class Tdm;
namespace maint {
class GbakJob;
}

// The Backup sub-menu of the Tools menu: "Save..." writes a verified backup of the data to a file the
// user chooses, "Restore..." replaces the data with a backup. Both run the server's gbak with a
// progress window; every question and message goes through the prompt handler. The start-up offers a
// backup when the last verified one is too old.
class TBackupCommands : public QObject
{
    Q_OBJECT

public:
    TBackupCommands(Tdm& dm, QWidget* window);

    QAction* Salvar1;    // "Save..."
    QAction* Restaurar1; // "Restore..."

    void Salvar1Click();
    void Restaurar1Click();
    // At start: when the last verified backup is older than the settings allow, offers to make one.
    void offerBackupIfDue();
    QString statusText() const { return m_settings.statusText(); }

    // Where gbak is; the program's folder, else the server's installation. Tests put another tool here.
    std::function<QString()> findTool;

    static const QString kSaveFilter;
    static const QString kOpenFilter;

signals:
    void statusChanged(const QString& text);
    // A job is about to run (tests watch the tool through it).
    void jobStarting(maint::GbakJob* job);

private:
    QString tool() const;

    Tdm& m_dm;
    QWidget* m_window;
    maint::BackupSettings m_settings;
};

#pragma once

#include "data/loginsettings.h"
#include "lib/dataset/database.h"
#include "lib/dataset/dataset.h"
#include "lib/dataset/datasource.h"

#include <QObject>
#include <QString>

// The data module: the one owner of the database connection and of every dataset of the program, with
// their statements and record rules. Windows call it; it never shows a window itself.
class Tdm : public QObject
{
    Q_OBJECT

public:
    // `programFolder`: where ludora.fdb lies (the running program's folder unless a test says otherwise).
    explicit Tdm(QString programFolder = QString(), QObject* parent = nullptr);
    ~Tdm() override;

    // Connection
    bool Connected() const { return ZConnection1.isConnected(); }
    void Connect() { ZConnection1.connect(); }
    // Closes every dataset in creation order (a pending row that cannot be saved is lost), then the
    // connection.
    void Disconnect() { ZConnection1.disconnect(); }
    LoginSettings& loginSettings() { return m_login; }
    QString databaseFile() const;

    ds::Database ZConnection1;
    ds::Sequence ZSequence1{ZConnection1, QStringLiteral("GERADOR")};
    ds::Sequence seqPaciente{ZConnection1, QStringLiteral("GEN_PACIENTE")};

    // Lookup tables
    ds::DataSet qryCarater{QStringLiteral("qryCarater"), ZConnection1};
    ds::DataSet qryTerapeuta{QStringLiteral("qryTerapeuta"), ZConnection1};
    ds::DataSet qryBrinquedo{QStringLiteral("qryBrinquedo"), ZConnection1};
    ds::DataSet qryEscola{QStringLiteral("qryEscola"), ZConnection1};
    ds::DataSet qryInstrucao{QStringLiteral("qryInstrucao"), ZConnection1};
    ds::DataSet qryTipoOrientacao{QStringLiteral("qryTipoOrientacao"), ZConnection1};

    ds::DataSource dsCarater{&qryCarater};
    ds::DataSource dsTerapeuta{&qryTerapeuta};
    ds::DataSource dsBrinquedo{&qryBrinquedo};
    ds::DataSource dsEscola{&qryEscola};
    ds::DataSource dsInstrucao{&qryInstrucao};
    ds::DataSource dsTipoOrientacao{&qryTipoOrientacao};

    static const QString kDatabaseFileName;
    static const QString kEmailCheckSql;
    static const QString kAddEmailSql;

private:
    void ZConnection1BeforeConnect();
    void ZConnection1AfterConnect();

    // Reactions shared between datasets
    void qryCaraterBeforePost(ds::DataSet& d);
    void qryBrinquedoNaConsultaBeforeClose(ds::DataSet& d);
    void qryBrinquedoNaConsultaBeforePost(ds::DataSet& d);

    void setUpLookupTables();

    QString m_programFolder;
    LoginSettings m_login;
};

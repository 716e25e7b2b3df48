#include "data/secretstore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

namespace {

// Runs a keyring job to its end. The keyring answers asynchronously; while it does, only its own
// answer is taken in, not the user's clicks or keys.
void runJob(QKeychain::Job& job)
{
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

class Keyring : public SecretStore
{
public:
    explicit Keyring(QString service) : m_service(std::move(service)) {}

    std::optional<QString> read(const QString& key) override
    {
        QKeychain::ReadPasswordJob job(m_service);
        job.setKey(key);
        runJob(job);
        if (job.error() != QKeychain::NoError)
            return std::nullopt;
        return job.textData();
    }

    bool write(const QString& key, const QString& secret, QString& error) override
    {
        QKeychain::WritePasswordJob job(m_service);
        job.setKey(key);
        job.setTextData(secret);
        runJob(job);
        if (job.error() == QKeychain::NoError)
            return true;
        error = job.errorString();
        return false;
    }

private:
    QString m_service;
};

} // namespace

std::unique_ptr<SecretStore> systemKeyring(const QString& service)
{
    return std::make_unique<Keyring>(service);
}

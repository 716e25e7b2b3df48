#pragma once

#include <QString>

#include <memory>
#include <optional>

// Where a password may be kept between runs. The program uses the system keyring; tests use their own.
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    // The secret kept under `key`; nothing when there is none or the store cannot be read.
    virtual std::optional<QString> read(const QString& key) = 0;
    // Keeps `secret` under `key`; on failure returns false with the store's reason in `error`.
    virtual bool write(const QString& key, const QString& secret, QString& error) = 0;
};

// The desktop's keyring (Secret Service), under the service name "Ludora database" unless named.
std::unique_ptr<SecretStore> systemKeyring(const QString& service = QStringLiteral("Ludora database"));

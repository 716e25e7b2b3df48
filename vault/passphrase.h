#pragma once

#include "data/secretstore.h"
#include "vault/backupkey.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The practice's backup passphrase on this computer. An administrator sets it once; it is kept in the
// system keyring (service "Ludora backup") of each computer that makes backups, never in a file of the
// program's or in the clear. A command run by a timer may name a file that holds it instead
// (--passphrase-file), which must be its owner's alone. Where neither has it, the window asks.
namespace vault {

class Passphrases
{
public:
    struct Question
    {
        QString text;     // why it is asked
        bool offerToKeep; // whether keeping it in this computer's keyring is offered
    };
    struct Answer
    {
        QString passphrase;
        bool keep = false;
    };
    using Ask = std::function<std::optional<Answer>(const Question&)>;

    static constexpr int kMinimumLength = 10;
    static const QString kKeyringService;

    // The program's one source.
    static Passphrases& instance();

    // Where the passphrase is kept (tests give their own); the system keyring until set.
    void setStore(std::unique_ptr<SecretStore> store);
    // How the window asks for it; without, nothing is asked.
    void setAsk(Ask ask) { m_ask = std::move(ask); }
    // The passphrase comes from this file for this run. Throws ds::Error when the file is not a regular
    // file that only its owner, the user running the program, may read or write, or holds none.
    void useFile(const QString& path);
    // Forgets what this run read or was given (tests; a changed passphrase).
    void forget();

    // The practice's key on this computer: from the file given, else the keyring; null when neither has
    // a passphrase.
    std::shared_ptr<BackupKey> practiceKey();
    // The practice's key, else asked with `why` (kept in the keyring when the user says so); null when
    // the user declines.
    std::shared_ptr<BackupKey> practiceKeyOrAsk(const QString& why);
    // A passphrase asked for one backup (another than the practice's); null when declined.
    std::shared_ptr<BackupKey> ask(const QString& why, bool offerToKeep);
    // Sets the practice's passphrase: kept in the keyring. Throws ds::Error with the keyring's reason.
    void keep(const QString& passphrase);

    // Reads a passphrase file after checking it is its owner's alone. Throws ds::Error.
    static QString readPassphraseFile(const QString& path);
    // Why a new passphrase cannot be taken, in the user's words; empty when it can.
    static QString weakness(const QString& passphrase);

private:
    SecretStore& store();

    std::unique_ptr<SecretStore> m_store;
    Ask m_ask;
    std::shared_ptr<BackupKey> m_practice;
    bool m_fromFile = false;
};

inline Passphrases& passphrases()
{
    return Passphrases::instance();
}

} // namespace vault

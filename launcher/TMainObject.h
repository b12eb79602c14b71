#pragma once
// The launcher's settings: "VarnelClient.ini" in the launcher's own folder (the client's format),
// read again at every run; a missing file or key gives the default. Only the keys the launcher
// acts on are read; the file itself is copied whole into the data folder for the agent.
// The FTP account and the school's signing key are not in that file, which is copied into the
// data folder: they sit beside it in files only root can change.
#include "common/ClientFiles.h"
#include "common/ClientIni.h"
#include "platform/CodeSignature.h"

#include <QString>

namespace varnel::launcher {

struct FtpAccountSettings {
    QString user;
    QString password;
};

class TMainObject {
public:
    static inline const QString ClientIniName = QString::fromLatin1(ClientIni::FileName);
    // [FTP] User=..., Password=...; owner root, mode 0600.
    static inline const QString FtpAccountFileName = QString::fromLatin1(ClientFiles::FtpAccount);
    // The public half of the school's signing key (PEM); owner root, not writable by others.
    static inline const QString SigningKeyFileName = QString::fromLatin1(CodeSignature::KeyFileName);

    explicit TMainObject(const QString& home);

    QString SrvAddress;
    int SrvPort = 0;
    bool Register = false;
    QString LOCALPATH; // the data folder, ends with "/"

    void LoadSettings();
    // The FTP account; throws std::runtime_error when its file is missing or not root's only.
    FtpAccountSettings LoadFtpAccount() const;

    const QString& home() const { return m_home; }
    QString clientIniPath() const;
    // The school's public key: in the launcher's folder, else in /etc/varnel.
    QString signingKeyPath() const;
    // The data folder's file of this name.
    QString dataFile(const QString& name) const { return LOCALPATH + name; }

private:
    QString m_home;
};

} // namespace varnel::launcher

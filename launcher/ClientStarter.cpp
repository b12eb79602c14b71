#include "launcher/ClientStarter.h"

#include "launcher/TMainObject.h"

#include "common/AtomicFile.h"
#include "platform/CodeSignature.h"
#include "platform/FileNameResolver.h"
#include "platform/NativePath.h"
#include "platform/OnlyRootMayChange.h"
#include "platform/ProgramHome.h"
#include "platform/VersionStamp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace varnel::launcher {

namespace {

void copyFile(const QString& from, const QString& to, unsigned mode)
{
    writeFileAtomically(nativePath(to), readWholeFile(nativePath(from)), mode);
}

// A program opened once for checking and running: a regular file, not a link, that only this
// process's user (root) may change, so its bytes stay what was checked. Throws std::runtime_error.
class OpenProgram {
public:
    explicit OpenProgram(const std::filesystem::path& file)
        : m_descriptor(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC))
    {
        struct stat info {};
        if (m_descriptor < 0 || ::fstat(m_descriptor, &info) != 0)
            throw std::runtime_error(file.string() + ": " + std::strerror(errno));
        if (!S_ISREG(info.st_mode))
            throw std::runtime_error(file.string() + " is not a plain file");
        if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            throw std::runtime_error(file.string() + " may be changed by others");
        if (std::uintmax_t(info.st_size) > CodeSignature::MaxFileBytes)
            throw std::runtime_error(file.string() + " is too large");
        m_bytes.resize(std::size_t(info.st_size));
        std::size_t done = 0;
        while (done < m_bytes.size()) {
            const ssize_t got = ::pread(m_descriptor, m_bytes.data() + done, m_bytes.size() - done, off_t(done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                throw std::runtime_error(file.string() + ": cannot be read whole");
            done += std::size_t(got);
        }
    }
    ~OpenProgram()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    OpenProgram(const OpenProgram&) = delete;
    OpenProgram& operator=(const OpenProgram&) = delete;

    const std::string& bytes() const { return m_bytes; }
    int release() { return std::exchange(m_descriptor, -1); }

private:
    int m_descriptor;
    std::string m_bytes;
};

} // namespace

AgentProgram::AgentProgram(AgentProgram&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_arguments(std::move(other.m_arguments))
{
}

AgentProgram& AgentProgram::operator=(AgentProgram&& other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_arguments = std::move(other.m_arguments);
    }
    return *this;
}

AgentProgram::~AgentProgram()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

ClientStarter::ClientStarter(const TMainObject& settings, Log log) : m_settings(settings), m_log(std::move(log)) {}

QString ClientStarter::launcherCopy() const
{
    // Where the data folder is the launcher's own folder (as installed on a pupil PC), a program
    // of that name there may be one the master sent: the launcher's copy is the one beside it.
    const bool homeIsDataFolder = QFileInfo(m_settings.home()).canonicalFilePath()
        == QFileInfo(m_settings.LOCALPATH).canonicalFilePath();
    const auto inHome = resolveFileName(nativePath(m_settings.home()), ClientProgramName.toStdString());
    if (!homeIsDataFolder && std::filesystem::exists(inHome))
        return fromNativePath(inHome);
    return fromNativePath(resolveFileName(executableFolder(), ClientProgramName.toStdString()));
}

void ClientStarter::StartClient()
{
    m_agent = {};
    QDir().mkpath(m_settings.LOCALPATH);
    const QString program = fromNativePath(resolveFileName(nativePath(m_settings.LOCALPATH), ClientProgramName.toStdString()));
    copyClientIni();
    restoreProgramIfMissing(program);
    if (const int descriptor = chooseProgram(program); descriptor >= 0)
        start(program, descriptor);
}

void ClientStarter::copyClientIni()
{
    try {
        copyFile(m_settings.clientIniPath(), m_settings.dataFile(TMainObject::ClientIniName), 0644);
    } catch (const std::exception& error) {
        m_log(QStringLiteral("Exception copy settings: ") + QString::fromStdString(error.what()));
    }
}

void ClientStarter::copyLauncherProgram(const QString& program)
{
    const QString source = launcherCopy();
    copyFile(source, program, 0755);
    const QString signature = source + QStringLiteral(".sig");
    if (QFile::exists(signature))
        copyFile(signature, program + QStringLiteral(".sig"), 0644);
    else
        QFile::remove(program + QStringLiteral(".sig"));
}

void ClientStarter::restoreProgramIfMissing(const QString& program)
{
    if (QFile::exists(program))
        return;
    try {
        copyLauncherProgram(program);
    } catch (const std::exception& error) {
        m_log(QStringLiteral("Exception copy client: ") + QString::fromStdString(error.what()));
    }
}

int ClientStarter::chooseProgram(const QString& program)
{
    std::string reason;
    try {
        OpenProgram opened(nativePath(program));
        const std::string key = CodeSignature::loadTrustedPublicKey(nativePath(m_settings.signingKeyPath()));
        if (CodeSignature::verifyBytes(opened.bytes(), CodeSignature::signatureFile(nativePath(program)), key, &reason)) {
            if (!launcherCopyIsNewer(opened.bytes()))
                return opened.release();
            reason.clear();
        }
    } catch (const std::exception& error) {
        reason = error.what();
    }
    // What came from the data folder is not started unless the school signed it; the launcher's
    // own copy, installed with the launcher, takes its place. So it does when it is newer than a
    // signed one (the package was upgraded after the school signed its agent).
    if (!reason.empty())
        m_log(QStringLiteral("Code signature refused: ") + QString::fromStdString(reason));
    return launcherProgramInstead(program);
}

int ClientStarter::launcherProgramInstead(const QString& program)
{
    const QString source = launcherCopy();
    if (QFileInfo(program).canonicalFilePath() == QFileInfo(source).canonicalFilePath()) {
        // The data folder is the launcher's own folder, so a download may have replaced the
        // launcher's copy: nothing trustworthy is left to start.
        m_log(QStringLiteral("Exception start client: no signed client program"));
        return -1;
    }
    if (!onlyRootMayChange(nativePath(QFileInfo(source).absoluteFilePath()))) {
        m_log(QStringLiteral("Exception start client: %1 or a folder on its way may be changed by others than root").arg(source));
        return -1;
    }
    try {
        QFile::remove(program);
        copyLauncherProgram(program);
        return OpenProgram(nativePath(program)).release();
    } catch (const std::exception& error) {
        m_log(QStringLiteral("Exception copy client: ") + QString::fromStdString(error.what()));
        return -1;
    }
}

bool ClientStarter::launcherCopyIsNewer(const std::string& signedBytes) const
{
    const auto signedVersion = findVersionStamp(signedBytes);
    const auto ownVersion = readVersionStamp(nativePath(launcherCopy()));
    if (compareVersions(ownVersion, signedVersion) <= 0)
        return false;
    m_log(QStringLiteral("Signed client %1 is older than the launcher's copy %2: the launcher's copy starts")
              .arg(QString::fromStdString(signedVersion.value_or("(no version)")),
                   QString::fromStdString(ownVersion.value_or(""))));
    return true;
}

void ClientStarter::start(const QString& program, int descriptor)
{
    struct stat info {};
    if (::fstat(descriptor, &info) == 0)
        ::fchmod(descriptor, (info.st_mode & 07777) | S_IXUSR | S_IXGRP | S_IXOTH);
    QString folder = m_settings.LOCALPATH;
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    m_agent = AgentProgram(descriptor, {program, QStringLiteral("--home"), folder});
}

} // namespace varnel::launcher

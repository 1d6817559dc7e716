#include "SystemLog.h"

#include <QByteArray>

#include <cups/cups.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

namespace {

constexpr int kPriority = LOG_WARNING; // a job may be left half marked

// For the test suite only: the record goes to this datagram socket, as the
// C library would send it to the system log's, instead of to the system log.
constexpr const char *kTestSocketVariable = "PRINTSERVER_TEST_SYSLOG_SOCKET";

void sendToTestSocket(const QByteArray &path, const QByteArray &message)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(path.size()) >= sizeof address.sun_path)
        return;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    const QByteArray record = '<' + QByteArray::number(LOG_USER | kPriority) + ">sealprint[" +
                              QByteArray::number(getpid()) + "]: " + message;
    sendto(fd, record.constData(), static_cast<std::size_t>(record.size()), 0,
           reinterpret_cast<const sockaddr *>(&address), sizeof address);
    close(fd);
}

} // namespace

namespace SystemLog {

void recordStoppedMarking(int jobId, const char *signalName, const QString &whatWasDone)
{
    const QByteArray message =
        QStringLiteral("marking of job %1 by user %2 stopped by %3: %4")
            .arg(jobId)
            .arg(QString::fromUtf8(cupsUser()), QString::fromLatin1(signalName), whatWasDone)
            .toUtf8();
    const QByteArray testSocket = qgetenv(kTestSocketVariable);
    if (!testSocket.isEmpty()) {
        sendToTestSocket(testSocket, message);
        return;
    }
    openlog("sealprint", LOG_PID, LOG_USER);
    syslog(kPriority, "%s", message.constData());
    closelog();
}

} // namespace SystemLog

// sealprint: the operator's console for marking, releasing and deleting the
// held jobs of the labelled print server.
#include "console/Console.h"
#include "JobMarker.h"
#include "WatchConsole.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

bool g_statusDecided = false;

// The name that picks the catalogues: of the first of these variables that
// is set, else of the system locale (asked only then: nothing else needs it).
QString catalogueLocaleName()
{
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(variable);
        if (!value.isEmpty())
            return QLocale(QString::fromLatin1(value)).name();
    }
    return QLocale::system().name();
}

// Help and version end the process from inside the command-line parser;
// their output must not be lost silently either.
void checkOutputAtExit()
{
    if (g_statusDecided)
        return;
    const int status = JobMarker::finalStatus(0);
    if (status != 0)
        _exit(status);
}

} // namespace

int main(int argc, char *argv[])
{
    // The library's password prompt may be answered: no core file and no
    // other process of the same user may read it.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // A server that drops the connection is a failed request, not a death;
    // a closed standard output ends the program in Console.
    std::signal(SIGPIPE, SIG_IGN);
    // Qt's own event loop, not GLib's: nothing here needs GLib, whose loop
    // costs a watching console a sixth of its CPU time on every tick.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    Console::useLocaleEncoding();
    QCoreApplication::setOrganizationName(QStringLiteral("korvane"));
    QCoreApplication::setApplicationName(QStringLiteral("sealprint"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SEALPRINT_VERSION));

    const QString localeName = catalogueLocaleName();

    // A missing catalogue leaves the English texts; that is no error.
    QTranslator translator;
    if (!translator.load(QStringLiteral(SEALPRINT_TRANSLATIONS_DIR "/sealprint_") + localeName) &&
        QCoreApplication::applicationDirPath() == QStringLiteral(SEALPRINT_BUILD_DIR))
        // Run from its build tree, before it is installed: the catalogues
        // built beside it. An installed program never reads them.
        static_cast<void>(translator.load(
            QStringLiteral(SEALPRINT_BUILD_DIR "/translations/sealprint_") + localeName));
    QCoreApplication::installTranslator(&translator);
    QTranslator qtTranslator;
    static_cast<void>(qtTranslator.load(QLibraryInfo::location(QLibraryInfo::TranslationsPath) +
                                        QStringLiteral("/qtbase_") + localeName));
    QCoreApplication::installTranslator(&qtTranslator);
    std::atexit(checkOutputAtExit);

    JobMarker::setWatchStarter(&WatchConsole::startOn);
    JobMarker marker(&app);
    const int status = marker.isFinished() ? marker.exitCode() : QCoreApplication::exec();
    g_statusDecided = true;
    return JobMarker::finalStatus(status);
}

// sealprint: the operator's console for marking, releasing and deleting the
// held jobs of the labelled print server.
#include "Console.h"
#include "JobMarker.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Console::useLocaleEncoding();
    QCoreApplication::setOrganizationName(QStringLiteral("korvane"));
    QCoreApplication::setApplicationName(QStringLiteral("sealprint"));
    QCoreApplication::setApplicationVersion(QStringLiteral("27.28"));

    // Only the first of these that is set chooses the language.
    QString localeName = QLocale::system().name();
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(variable);
        if (!value.isEmpty()) {
            localeName = QLocale(QString::fromLatin1(value)).name();
            break;
        }
    }

    // A missing catalogue leaves the English texts; that is no error.
    QTranslator translator;
    static_cast<void>(translator.load(QStringLiteral(SEALPRINT_TRANSLATIONS_DIR "/sealprint_")
                                      + localeName));
    QCoreApplication::installTranslator(&translator);
    QTranslator qtTranslator;
    static_cast<void>(qtTranslator.load(QLibraryInfo::location(QLibraryInfo::TranslationsPath)
                                        + QStringLiteral("/qtbase_") + localeName));
    QCoreApplication::installTranslator(&qtTranslator);

    JobMarker marker(&app);
    if (marker.isFinished())
        return marker.exitCode();
    return QCoreApplication::exec();
}

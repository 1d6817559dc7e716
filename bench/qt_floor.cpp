// The start-up yardstick of a Qt 5 console program on libcups: linked as
// sealprint is (Qt 5 Core and libcups), it constructs the application
// object on Qt's own event loop (as sealprint does), sets its identity,
// installs two translators and exits. What sealprint's --version and -h
// cost beyond this is sealprint's own.
//
//   qt_floor
#include <QCoreApplication>
#include <QString>
#include <QTranslator>

#include <cups/cups.h>

int main(int argc, char *argv[])
{
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("korvane"));
    QCoreApplication::setApplicationName(QStringLiteral("qt_floor"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1"));
    QTranslator translator;
    QCoreApplication::installTranslator(&translator);
    QTranslator qtTranslator;
    QCoreApplication::installTranslator(&qtTranslator);
    // One call into libcups, so that the library is loaded as in sealprint,
    // not dropped by the linker; never made.
    return argc > 1000 && cupsServer() == nullptr ? 1 : 0;
}

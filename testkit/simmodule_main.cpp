// simmodule: plays Velquard modules on loopback for the demo and by-hand runs.
//   simmodule [--count N] [--first-host H] [--version-letter C] [--seconds S]
// Modules sit on 127.0.0.H, 127.0.0.H+1, ... port 187; the discovery address is
// 127.0.0.255. Every datagram received is printed.
#include "simmodule.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"count", "Number of modules.", "n", "2"});
    parser.addOption(
        {"first-host", "Last number of the first module's 127.0.0.x address.", "h", "2"});
    parser.addOption({"version-letter", "Fifth character of the version reply.", "c", "G"});
    parser.addOption({"seconds", "Stop after this many seconds (0: run until killed).", "s", "0"});
    parser.process(app);

    SimModuleSet set;
    // toInt yields 0 for text that isn't a number, so a bad count starts no module and a bad
    // first-host starts from 127.0.0.0.
    const int count = parser.value("count").toInt();
    const int first = parser.value("first-host").toInt();
    for (int i = 0; i < count; ++i) {
        SimModuleSet::Module m;
        m.address = QHostAddress(QStringLiteral("127.0.0.%1").arg(first + i));
        const QByteArray letter = parser.value("version-letter").toLatin1();
        // Only the first character counts; an empty value falls back to G.
        m.versionLetter = letter.isEmpty() ? 'G' : letter.at(0);
        // The number follows a fixed "0": module 1 gets a MAC ending "01", module 2 one ending
        // "02".
        m.mac = QByteArray("00:A0:B1:00:00:0") + QByteArray::number(i + 1);
        // A failing bind ends the program with status 1; sockets already bound belong to set and
        // close with it.
        if (!set.addModule(m)) {
            std::fprintf(stderr, "simmodule: cannot bind %s:187\n",
                         qPrintable(m.address.toString()));
            return 1;
        }
    }
    if (!set.listenDiscovery()) {
        std::fprintf(stderr, "simmodule: cannot bind 127.0.0.255:187\n");
        return 1;
    }
    QObject::connect(&set, &SimModuleSet::received, [](const SimModuleSet::Received &r) {
        std::printf("%s <- %s:%u  %s\n", qPrintable(r.module.toString()),
                    qPrintable(r.from.toString()), r.fromPort, r.data.constData());
        // Flushed on each line, so a reader on a pipe sees each datagram at once.
        std::fflush(stdout);
    });
    std::printf("simmodule: %d module(s) from 127.0.0.%d, discovery on 127.0.0.255:187\n", count,
                first);
    std::fflush(stdout);
    // 0 or a non-number leaves it running until killed.
    if (const int s = parser.value("seconds").toInt(); s > 0)
        QTimer::singleShot(s * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}

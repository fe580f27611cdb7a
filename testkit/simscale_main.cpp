// The simulated scale as a program: prints the pty's device path on its first
// line, then serves the records until it is ended.
#include "simscale.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated scale on a pty for the alibi reader's serial link."));
    parser.addHelpOption();
    parser.addOption({{QStringLiteral("m"), QStringLiteral("mode")},
                      QStringLiteral("Framing mode 0, 1 or 2 (default 0)."),
                      QStringLiteral("mode"),
                      QStringLiteral("0")});
    parser.addOption({{QStringLiteral("r"), QStringLiteral("records")},
                      QStringLiteral("File of record lines to serve, one per line."),
                      QStringLiteral("file")});
    parser.addOption(
        {QStringLiteral("fault"),
         QStringLiteral("Misbehave: no-go-ahead, no-ack, noise, unframed (repeatable)."),
         QStringLiteral("fault")});
    parser.addOption({QStringLiteral("quit-after-close"),
                      QStringLiteral("End after answering the closing request \"41\".")});
    parser.process(app);

    bool ok = false;
    // Checked before anything is opened: a non-number or a mode outside 0 to 2 ends with status 2,
    // as every usage error below does.
    const int mode = parser.value(QStringLiteral("mode")).toInt(&ok);
    if (!ok || mode < 0 || mode > 2) {
        std::fprintf(stderr, "simscale: mode must be 0, 1 or 2\n");
        return 2;
    }
    // The constructor already opens the pty, so slavePath() is ready to print.
    SimScale scale(mode);
    SimScale::Faults faults;
    // --fault may be repeated and the flags combine, e.g. --fault noise --fault unframed sends
    // replies without their start character and with noise characters in them.
    for (const QString &f : parser.values(QStringLiteral("fault"))) {
        if (f == QLatin1String("no-go-ahead"))
            faults |= SimScale::NoGoAhead;
        else if (f == QLatin1String("no-ack"))
            faults |= SimScale::NoAck;
        else if (f == QLatin1String("noise"))
            faults |= SimScale::Noise;
        else if (f == QLatin1String("unframed"))
            faults |= SimScale::Unframed;
        else {
            std::fprintf(stderr, "simscale: unknown fault %s\n", qPrintable(f));
            return 2;
        }
    }
    scale.setFaults(faults);
    if (parser.isSet(QStringLiteral("records"))) {
        QFile file(parser.value(QStringLiteral("records")));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "simscale: cannot read %s\n", qPrintable(file.fileName()));
            return 2;
        }
        while (!file.atEnd()) {
            QByteArray line = file.readLine();
            // Strips LF and CR at the end, so files with CR LF lines give the same records; blank
            // lines are skipped. Without --records the list stays empty, and "401" gets the end
            // marker at once.
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            if (!line.isEmpty())
                scale.records << line;
        }
    }
    const bool quitAfterClose = parser.isSet(QStringLiteral("quit-after-close"));
    QObject::connect(&scale, &SimScale::requestReceived, &app, [&](const QByteArray &request) {
        // Requests go to stderr, so stdout carries only the device path.
        std::fprintf(stderr, "simscale: request %s\n", request.constData());
        // A moment's grace, so the program reads the answer before the pty goes.
        if (quitAfterClose && request == "41")
            QTimer::singleShot(1000, &app, &QCoreApplication::quit);
    });
    // Flushed at once, so a caller reading stdout through a pipe gets the path without waiting for
    // more output.
    std::printf("%s\n", qPrintable(scale.slavePath()));
    std::fflush(stdout);
    return app.exec();
}

// One FTP exchange with the programs' client, then exit: bench_ftp times this
// program's whole run beside curl's. Listed names go to standard output, one
// a line, as curl -l writes them.
//   ftpexchange HOST PORT login | get REMOTE LOCAL | put LOCAL REMOTE | nlst
#include "ftpexchange.h"
#include "errors.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<ftpexchange::Request> request = ftpexchange::parse(app.arguments().mid(1));
    if (!request) {
        std::fprintf(stderr,
                     "usage: ftpexchange HOST PORT login | get REMOTE LOCAL | put LOCAL REMOTE | "
                     "nlst\n");
        return 2;
    }
    try {
        ftpexchange::run(*request, [](const QByteArray &name) {
            std::fwrite(name.constData(), 1, size_t(name.size()), stdout);
            std::fputc('\n', stdout);
        });
    } catch (const PlatformError &error) {
        std::fprintf(stderr, "ftpexchange: %s\n", error.what());
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Any bytes as a record file: it is read to its end (or its Ctrl-Z) without a
// crash, gives one display line per line of the file, and the record display
// shows exactly those lines, one each.
#include "alibirecord.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

struct Env {
    QApplication *app;
    QPlainTextEdit *display;
    QString file;
};

Env &env()
{
    static Env e = [] {
        static int argc = 1;
        static char name[] = "fuzz_recordfile";
        static char *argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        Env made;
        made.app = new QApplication(argc, argv);
        made.display = new QPlainTextEdit;
        made.display->setReadOnly(true);
        made.display->setLineWrapMode(QPlainTextEdit::NoWrap);
        made.file = QDir::temp().filePath(
            QStringLiteral("fuzz_recordfile_%1.mem").arg(QCoreApplication::applicationPid()));
        return made;
    }();
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Env &e = env();
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile f(e.file);
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(f.write(content) == content.size());
    }

    QString shown;
    const int lines = readRecordFile(e.file, &shown);

    const QByteArray text =
        content.left(content.indexOf('\x1a') < 0 ? content.size() : content.indexOf('\x1a'));
    const int fileLines =
        text.isEmpty() ? 0 : int(text.count('\n')) + (text.endsWith('\n') ? 0 : 1);
    check(lines == fileLines);
    check(int(shown.count(QLatin1Char('\n'))) == qMax(0, lines - 1));
    for (const QChar c : shown)
        check(c.unicode() >= 0x20 || c == QLatin1Char('\n'));

    e.display->clear();
    if (lines > 0)
        e.display->appendPlainText(shown);
    check(e.display->document()->blockCount() == qMax(1, lines));
    return 0;
}

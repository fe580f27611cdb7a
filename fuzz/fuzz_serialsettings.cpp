// Any bytes as the serial settings file: it is read without a crash; the only
// error is invalid numeric input; and whatever Val accepts as a plain decimal
// number is the number strtoll reads.
#include "errors.h"
#include "serialsettings.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

const QString &fileName()
{
    static const QString name =
        QDir::temp().filePath(QStringLiteral("fuzz_serialsettings_%1.sys").arg(qint64(getpid())));
    return name;
}

bool plainDecimal(const QByteArray &t)
{
    int i = (!t.isEmpty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
    if (i >= t.size())
        return false;
    for (; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile f(fileName());
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(f.write(bytes) == bytes.size());
    }
    SerialSettings s;
    try {
        readSerialSettings(fileName(), s);
    } catch (const InOutError &e) {
        check(e.code() == 106);
    }

    // Val against strtoll on the first blank-free word, cut to 32 characters.
    const QByteArray word = bytes.trimmed().split(' ').value(0).left(32);
    qint32 v = 0;
    if (plainDecimal(word) && !word.contains('\0')) {
        errno = 0;
        const long long ref = std::strtoll(word.constData(), nullptr, 10);
        const bool fits = errno == 0 && ref >= INT32_MIN && ref <= INT32_MAX;
        check(pascalVal(word, &v) == fits);
        if (fits)
            check(v == ref);
    }
    return 0;
}

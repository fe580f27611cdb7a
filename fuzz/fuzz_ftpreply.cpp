// Any bytes as an FTP server's control stream, fed whole and fed in pieces:
// the replies and the verdict must not depend on how the stream was cut, and
// every reply keeps to the grammar and the bounds.
#include "ftpreply.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

struct Outcome {
    QList<FtpReply> replies;
    bool ok = true;
};

Outcome parse(const QByteArray &stream, int piece)
{
    Outcome out;
    FtpReplyParser parser;
    for (qsizetype at = 0; at < stream.size() && out.ok; at += piece)
        out.ok = parser.feed(stream.mid(at, piece));
    while (parser.hasReply())
        out.replies << parser.takeReply();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int piece = 1 + data[0] % 17;
    const QByteArray stream(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const Outcome whole = parse(stream, int(stream.size()) + 1);
    const Outcome cut = parse(stream, piece);
    check(whole.ok == cut.ok);
    check(whole.replies.size() == cut.replies.size());
    for (qsizetype i = 0; i < whole.replies.size(); ++i) {
        const FtpReply &r = whole.replies[i];
        check(r.code == cut.replies[i].code && r.lines == cut.replies[i].lines);
        check(r.code >= 100 && r.code <= 599);
        check(!r.lines.isEmpty() && r.lines.size() <= FtpReplyParser::kMaxReplyLines);
        check(r.lines.first().startsWith(QByteArray::number(r.code)));
        for (const QByteArray &line : r.lines)
            check(line.size() <= FtpReplyParser::kMaxLineLength && !line.contains('\n'));
        r.text();
    }
    return 0;
}

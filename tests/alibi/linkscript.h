#pragma once

#include "link.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <stdexcept>

// Readable wire notation for the link tests: "<STX>401<DLE><ETX>".
inline QByteArray wire(const QString &notation)
{
    static const QList<QPair<QString, char>> names = {
        {"NUL", 0x00}, {"SOH", 0x01}, {"STX", 0x02},       {"ETX", 0x03},
        {"EOT", 0x04}, {"ENQ", 0x05}, {"ACK", 0x06},       {"BEL", 0x07},
        {"LF", 0x0A},  {"CR", 0x0D},  {"DLE", 0x10},       {"DC1", 0x11},
        {"US", 0x1F},  {"DEL", 0x7F}, {"x80", char(0x80)}, {"xFF", char(0xFF)}};
    QByteArray out;
    for (qsizetype i = 0; i < notation.size(); ++i) {
        if (notation[i] == QLatin1Char('<')) {
            const qsizetype end = notation.indexOf(QLatin1Char('>'), i);
            const QString name = notation.mid(i + 1, end - i - 1);
            bool found = false;
            for (const auto &n : names) {
                if (n.first == name) {
                    out.append(n.second);
                    found = true;
                }
            }
            if (!found)
                throw std::runtime_error("unknown control name");
            i = end;
        } else {
            out.append(char(notation[i].unicode()));
        }
    }
    return out;
}

// Stands in for the port and the reply evaluation: records what the link
// sends and which frames it hands on, and fails writes on request.
class RecordingIo : public LinkIo {
public:
    QByteArray sent;
    QList<QByteArray> frames;
    int closes = 0;
    int failAfter = -1; // writes that pass before one raises; -1: none raises
    Link *link = nullptr;

    void writeChar(char c) override
    {
        if (failAfter == 0) {
            failAfter = -1;
            throw std::runtime_error("write failed");
        }
        if (failAfter > 0)
            --failAfter;
        sent.append(c);
    }
    void closePort() override { ++closes; }
    void frameReceived(QByteArray frame) override { frames << frame; }
};

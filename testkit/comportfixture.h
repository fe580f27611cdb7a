#pragma once

#include "comport.h"

#include <QByteArray>
#include <QString>

// Names the device as port `number` (T47_COM<number>) and opens `port` on it
// with no parity, which a pty takes.
inline void openPortOn(ComPort &port, int number, const QString &device)
{
    qputenv("T47_COM" + QByteArray::number(number), device.toLocal8Bit());
    port.ComNumber = quint16(number);
    port.Parity = ComPort::NoParity;
    port.open();
}

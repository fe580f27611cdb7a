// The kernel's termios2 carries the real baud rate also for rates without a
// Bxxx constant; it cannot share a file with <termios.h>.
#include "simscale.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

PtyLineSettings readPtyLineSettings(int masterFd)
{
    PtyLineSettings s;
    struct termios2 t {};
    if (ioctl(masterFd, TCGETS2, &t) != 0)
        return s;
    s.baud = int(t.c_ospeed);
    switch (t.c_cflag & CSIZE) {
    case CS5:
        s.dataBits = 5;
        break;
    case CS6:
        s.dataBits = 6;
        break;
    case CS7:
        s.dataBits = 7;
        break;
    default:
        s.dataBits = 8;
        break;
    }
    s.parityEnabled = t.c_cflag & PARENB;
    s.parityOdd = t.c_cflag & PARODD;
    s.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    return s;
}

#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringView>

// Host names to IPv4 addresses, the one way for the UDP component, the PC's
// own address and the FTP client.
namespace hostlookup {

// How long one look-up may take. A name on the technician's network resolves
// in milliseconds; a resolver silent for this long is not going to answer in
// time to help, and the UDP component's two tries then stay within the 5 s
// the system resolver itself gives a silent server.
constexpr int kTimeoutMs = 2500;

// Four decimal numbers from 0 to 255 between dots, blanks around the whole
// allowed, as the address's 32-bit value. No look-up and no allocation: the
// command round trip parses the target on every send.
bool parseDottedQuad(QStringView text, quint32 *address);

// The host's IPv4 addresses in the resolver's order: a dotted quad as it
// stands; any other text is looked up, waiting in the one bounded nested loop
// (EventWait), so timer ticks, datagrams and clicks go on meanwhile. Empty when
// nothing is found within timeoutMs (or there is no name at all). The system
// resolver runs on a thread the program never waits for, so a look-up that
// gave up holds up nothing, the program's exit included.
QList<QHostAddress> lookupAllIPv4(const QString &host, int timeoutMs = kTimeoutMs);

// The first of lookupAllIPv4, or a null address.
QHostAddress lookupIPv4(const QString &host, int timeoutMs = kTimeoutMs);

} // namespace hostlookup

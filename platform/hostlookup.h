#pragma once

#include <QHostAddress>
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

// The host's IPv4 address: a dotted quad as it stands; any other text is
// looked up, waiting in the one bounded nested loop (EventWait), so timer
// ticks, datagrams and clicks go on meanwhile. The first IPv4 address found,
// or a null address when there is none within timeoutMs (or no name at all).
QHostAddress lookupIPv4(const QString &host, int timeoutMs = kTimeoutMs);

} // namespace hostlookup

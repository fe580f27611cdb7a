#pragma once

#include <QByteArray>

// Where a received datagram goes. A pure rule over bytes, so it can be
// tabled and fuzzed without a window.
namespace dispatch {

inline constexpr int kDiscoveryPort = 186;
inline constexpr int kMinReply = 1;
inline constexpr int kMaxReply = 254;

enum class Route {
    Drop,       // wrong size, or no token during discovery
    Discovered, // a module answered the discovery: list it, target it, version rule
    Version,    // "F0" while the version query is on
    IpSettings, // "F6"
    MacAddress, // "F4"
    Response,   // everything else: one line of the response list
};

inline bool sizeAccepted(int numberBytes)
{
    return numberBytes >= kMinReply && numberBytes <= kMaxReply;
}

// Discovery mode lasts while the local port is the discovery port.
Route route(const QByteArray &reply, bool discoveryMode, bool versionQuery);

// The version rule's test: a capital "G" as the fifth character. A reply too
// short to have one fails the test.
bool versionLetterIsG(const QByteArray &reply);

} // namespace dispatch

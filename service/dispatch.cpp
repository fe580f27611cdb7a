/*
 * Sorts each received datagram to a handler by its size, the discovery mode and its two-character
 * reply code.
 */
#include "dispatch.h"

namespace dispatch {

Route route(const QByteArray &reply, bool discoveryMode, bool versionQuery)
{
    if (!sizeAccepted(int(reply.size())))
        return Route::Drop;
    // During discovery only "VQD" at the third to fifth characters counts; the reply code is
    // ignored.
    if (discoveryMode)
        return reply.mid(2, 3) == "VQD" ? Route::Discovered : Route::Drop;
    const QByteArray code = reply.left(2);
    if (code == "F0" && versionQuery)
        return Route::Version;
    if (code == "F6")
        return Route::IpSettings;
    if (code == "F4")
        return Route::MacAddress;
    return Route::Response;
}

bool versionLetterIsG(const QByteArray &reply)
{
    return reply.size() >= 5 && reply.at(4) == 'G';
}

} // namespace dispatch

#pragma once

#include <QNetworkInterface>

// True when no network but loopback is up, as inside the test namespace. A
// test that makes the resolver work (an unresolvable name) runs only then, so
// its query can't leave the machine.
inline bool onlyLoopbackIsUp()
{
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) &&
            !flags.testFlag(QNetworkInterface::IsLoopBack))
            return false;
    }
    return true;
}

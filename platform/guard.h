#pragma once

#include "errors.h"

#include <QString>
#include <exception>

// Handlers run under this guard: an error that escapes a handler ends it where
// it was raised and is shown in the platform's error box; the program goes on.
// Exceptions never cross Qt's event dispatch.
namespace guard {

// The box text: the message, with a full stop appended when its last character
// has a code above that of the full stop.
QString withFullStop(const QString &message);

// Shows the platform's error box titled with the application title.
void showError(const QString &message);

// Runs the handler under the guard. A template, so a handler called per
// datagram or keystroke is not first wrapped into a std::function.
template <typename Handler> void run(Handler &&handler)
{
    try {
        handler();
    } catch (const PlatformError &e) {
        showError(e.message());
    } catch (const std::exception &e) {
        showError(QString::fromLocal8Bit(e.what()));
    }
}

// Wraps a handler for QObject::connect.
template <typename Handler> auto guarded(Handler handler)
{
    return [handler = std::move(handler)]() { run(handler); };
}

} // namespace guard

// The application title: the error box's title, and the main form's name
// where the desktop shows the program minimised; no window's caption carries
// it. Until a program sets one it is the program file's name up to its first
// full stop, every character after the first in lower case.
void setApplicationTitle(const QString &title);
QString applicationTitle();

#pragma once

class QCoreApplication;

// The platform's own dialog texts (message-box titles, button captions) are
// German in both programs: load Qt's German translation at start.
void installGermanPlatformTexts(QCoreApplication &app);

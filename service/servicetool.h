#pragma once

#include "edition.h"
#include "settings.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <memory>

namespace service {

class TForm1;
class TFormIP;
class Tfftp;
class TFormInfo;
class TFcmd;
class TFormMAC;

// The service tool's program object: creates the six windows in their order,
// owns them for the whole run, and is how each window reaches the others.
class ServiceTool {
public:
    ServiceTool(const QStringList &arguments, Edition edition,
                ServiceSettings settings = ServiceSettings::load());
    ~ServiceTool();
    ServiceTool(const ServiceTool &) = delete;
    ServiceTool &operator=(const ServiceTool &) = delete;

    // Shows the main window, which starts the discovery.
    void start();

    // The first command-line parameter, empty when there is none.
    QString firstParameter() const;
    const ServiceSettings &settings() const { return m_settings; }
    const EditionInfo &edition() const { return *m_edition; }
    // The PC's clock; tests put a fixed one in.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

    TForm1 &Form1() const { return *m_form1; }
    TFormIP &FormIP() const { return *m_formIP; }
    Tfftp &fftp() const { return *m_fftp; }
    TFormInfo &FormInfo() const { return *m_formInfo; }
    TFcmd &Fcmd() const { return *m_fcmd; }
    TFormMAC &FormMAC() const { return *m_formMAC; }

private:
    QStringList m_arguments;
    ServiceSettings m_settings;
    const EditionInfo *m_edition;
    // In the order of creation: they are destroyed in the reverse order.
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TFormIP> m_formIP;
    std::unique_ptr<Tfftp> m_fftp;
    std::unique_ptr<TFormInfo> m_formInfo;
    std::unique_ptr<TFcmd> m_fcmd;
    std::unique_ptr<TFormMAC> m_formMAC;
};

} // namespace service

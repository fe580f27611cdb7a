#include "servicetool.h"

#include "Info.h"
#include "Main.h"
#include "cmd.h"
#include "controllook.h"
#include "ftp.h"
#include "guard.h"
#include "icons.h"
#include "ipchg.h"
#include "mac.h"

#include <QGuiApplication>
#include <QIcon>
#include <QStyle>

namespace service {

ServiceTool::ServiceTool(const QStringList &arguments, Edition edition, ServiceSettings settings)
    : m_arguments(arguments)
    , m_settings(std::move(settings))
    , m_edition(&editionInfo(edition))
{
    setApplicationTitle(m_edition->applicationTitle);
    m_form1 = std::make_unique<TForm1>(*this);
    m_formIP = std::make_unique<TFormIP>(*this);
    m_fftp = std::make_unique<Tfftp>(*this);
    m_formInfo = std::make_unique<TFormInfo>();
    m_fcmd = std::make_unique<TFcmd>(*this);
    m_formMAC = std::make_unique<TFormMAC>(*this);
    // The main window's icon is the program's; the about box and the
    // configuration-file window share it, the FTP and MAC-address windows
    // have their own.
    const QIcon programIcon = standardIcon(QStyle::SP_ComputerIcon);
    for (QWidget *window : std::initializer_list<QWidget *>{&Form1(), &FormInfo(), &Fcmd()})
        window->setWindowIcon(programIcon);
    fftp().setWindowIcon(standardIcon(QStyle::SP_DriveNetIcon));
    FormMAC().setWindowIcon(standardIcon(QStyle::SP_DriveHDIcon));
    for (QWidget *window :
         std::initializer_list<QWidget *>{&Form1(), &FormIP(), &fftp(), &FormInfo(), &Fcmd()})
        centreOnScreen(window); // the MAC-address window keeps a place of its own
}

ServiceTool::~ServiceTool() = default;

void ServiceTool::start()
{
    Form1().show();
}

QString ServiceTool::firstParameter() const
{
    return m_arguments.size() > 1 ? m_arguments.at(1) : QString();
}

} // namespace service

#pragma once

#include "form.h"
#include "ftpclient.h"

#include <chrono>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace service {

class ServiceTool;

// The FTP window: holds the module's FTP account fields, which every FTP
// exchange of the service tool uses, and a firmware upload dialogue.
class Tfftp : public Form {
    Q_OBJECT
public:
    explicit Tfftp(ServiceTool &app);

    void SpeedButton1Click();
    void BitBtnEscClick();
    void BitBtnOKClick();
    void NMFTP1ConnectionFailed();

    // One FTP exchange on NMFTP1 (FtpClient::exchange) with the module's
    // address and the account fields, read afresh, and exchangeTimeout() for
    // each wait; the windows show nothing of a failed step. The steps get the
    // client to run their operations on.
    void exchange(const std::function<void(FtpClient &)> &steps);
    // The version rule chooses the FTP user name.
    void setUserName(const QString &name);

    // Each wait of an exchange; the module answers well within it.
    static constexpr std::chrono::milliseconds kExchangeTimeout{2000};
    std::chrono::milliseconds exchangeTimeout() const { return m_exchangeTimeout; }
    void setExchangeTimeout(std::chrono::milliseconds timeout) { m_exchangeTimeout = timeout; }

    QLineEdit *EditSW;
    QToolButton *SpeedButton1;
    QLabel *Label1;
    QLabel *Label2;
    // The FTP user name: "A" at start, then whatever the version rule wrote last.
    QLineEdit *Edit1;
    // The FTP password, from the settings.
    QLineEdit *Edit2;
    QLabel *Label3;
    QPushButton *BitBtnOK;
    QPushButton *BitBtnEsc;
    FtpClient *NMFTP1;

private:
    ServiceTool &m_app;
    std::chrono::milliseconds m_exchangeTimeout = kExchangeTimeout;
};

} // namespace service

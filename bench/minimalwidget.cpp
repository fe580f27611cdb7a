// The baseline for the start-up benchmark: a minimal Qt Widgets program that
// shows one window with text in it (a QGroupBox holding a QLabel, so it sets
// up fonts as any window with a caption must) and, once it is shown, sends
// "F0" to the discovery address on port 187, just as the service tool's main
// window does when it is first shown.
#include <QApplication>
#include <QGroupBox>
#include <QHostAddress>
#include <QLabel>
#include <QUdpSocket>

namespace {

QHostAddress discoveryAddress()
{
    QString local = qEnvironmentVariable("VQD_LOCAL_IP", QStringLiteral("127.0.0.1"));
    return QHostAddress(local.left(local.lastIndexOf(QLatin1Char('.')) + 1) +
                        QStringLiteral("255"));
}

class ShownWindow : public QGroupBox {
public:
    ShownWindow()
        : QGroupBox(QStringLiteral("Velquard (remote)"))
    {
        auto *label = new QLabel(QStringLiteral("IP-Address"), this);
        label->move(16, 20);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QGroupBox::showEvent(event);
        m_socket.writeDatagram("F0", discoveryAddress(), 187);
    }

private:
    QUdpSocket m_socket;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ShownWindow window;
    window.resize(385, 431);
    window.show();
    return app.exec();
}

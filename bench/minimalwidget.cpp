// The baseline for the start-up benchmark: a Qt Widgets program that shows one
// plain window and, once it is shown, sends "F0" to the discovery address on
// port 187, just as the service tool's main window does when it is first shown.
#include <QApplication>
#include <QHostAddress>
#include <QUdpSocket>
#include <QWidget>

namespace {

QHostAddress discoveryAddress()
{
    QString local = qEnvironmentVariable("VQD_LOCAL_IP", QStringLiteral("127.0.0.1"));
    return QHostAddress(local.left(local.lastIndexOf(QLatin1Char('.')) + 1)
                        + QStringLiteral("255"));
}

class ShownWidget : public QWidget {
protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        m_socket.writeDatagram("F0", discoveryAddress(), 187);
    }

private:
    QUdpSocket m_socket;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ShownWidget window;
    window.resize(385, 431);
    window.show();
    return app.exec();
}

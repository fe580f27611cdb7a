#include "icons.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>

namespace {

// Loads the style's icon only when a pixmap, a size or a name is asked for,
// then answers from it exactly as its own engine would (sizes in device
// pixels, as an engine receives them).
class StandardIconEngine : public QIconEngine {
public:
    explicit StandardIconEngine(QStyle::StandardPixmap which)
        : m_which(which)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice *device = painter->device();
        const qreal dpr = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(rect.size() * dpr, mode, state));
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // The style's engine scales its best match down to fit, and hands out
        // that same size as a pixmap; the pixmap stays in the pixmap cache.
        return pixmap(size, mode, state).size();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // A ratio of 1 passes the size to the style's engine unchanged.
        return real().pixmap(size, 1.0, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return real().availableSizes(mode, state);
    }

    QString iconName() override { return real().name(); }

    // The style has a picture for every standard pixmap the windows use; only
    // an icon already read can tell otherwise.
    bool isNull() override { return m_loaded && m_icon.isNull(); }

    QString key() const override { return QStringLiteral("StandardIconEngine"); }

    QIconEngine *clone() const override { return new StandardIconEngine(*this); }

private:
    StandardIconEngine(const StandardIconEngine &other) = default;

    const QIcon &real()
    {
        if (!m_loaded) {
            m_icon = QApplication::style()->standardIcon(m_which);
            m_loaded = true;
        }
        return m_icon;
    }

    QStyle::StandardPixmap m_which;
    bool m_loaded = false;
    QIcon m_icon;
};

// Never destroyed, only emptied by the post routine: that runs when the
// application object goes, which is after the static objects when the
// application object is itself static (as in the fuzzers).
QHash<int, QIcon> &cache()
{
    static auto *icons = new QHash<int, QIcon>;
    return *icons;
}

void clearCache()
{
    cache().clear();
}

} // namespace

QIcon standardIcon(QStyle::StandardPixmap which)
{
    QHash<int, QIcon> &icons = cache();
    if (icons.isEmpty())
        qAddPostRoutine(clearCache); // pixmaps must not outlive the application
    auto it = icons.find(int(which));
    if (it == icons.end())
        it = icons.insert(int(which), QIcon(new StandardIconEngine(which)));
    return *it;
}

/*
 * Builds the about dialog at a fixed size with absolute geometry: a group box holding Arial 10
 * labels with the tool's name, version, date and edition, a 32 by 32 computer icon, and an OK
 * button that closes the dialog.
 */
#include "Info.h"

#include "controllook.h"
#include "guard.h"
#include "icons.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace service {

TFormInfo::TFormInfo()
{
    setWindowTitle(QStringLiteral("Info"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The group box at x 8 with width 353 leaves 8 pixels on each side of the 369-pixel width.
    setFixedSize(369, 220);

    auto *group = new QGroupBox(this);
    group->setGeometry(8, 4, 353, 209);
    const QFont arial(QStringLiteral("Arial"), 10);
    const auto label = [&](const QString &text, int x, int y, int w, int h) {
        auto *l = new QLabel(text, group);
        l->setGeometry(x, y, w, h);
        setFontWhenShown(l, arial);
    };
    label(tr("Service-Tool for Ordavin Velquard device"), 16, 16, 321, 14);
    label(tr("Version 1.0.0"), 16, 40, 97, 16);
    label(tr("12/2026"), 120, 40, 73, 16);
    label(QStringLiteral("(XP-Edition)"), 208, 40, 73, 16);
    auto *image = new QLabel(group);
    image->setGeometry(48, 96, 32, 32);
    // The icon comes from the style's standard computer icon, so it follows the platform theme
    // rather than an image file.
    image->setPixmap(standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    image->setScaledContents(true);

    BitBtn1 = new QPushButton(standardIcon(QStyle::SP_DialogOkButton), tr("OK"), group);
    BitBtn1->setGeometry(36, 160, 61, 25);
    setDefaultButton(BitBtn1);
    widenToWholeTexts(this);
    // The click runs through guard::guarded, as the main form's handlers do.
    connect(BitBtn1, &QPushButton::clicked, this, guard::guarded([this] { BitBtn1Click(); }));
}

void TFormInfo::BitBtn1Click()
{
    close();
}

} // namespace service

/*
 * Builds the fixed-size about box: a group box holding four text labels in 10-point Arial and the
 * program icon scaled to 32 by 32, all at fixed coordinates, then widened for whole captions and
 * centred on the screen.
 */
#include "Info.h"

#include "controllook.h"
#include "programicon.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>

namespace alibi {

namespace {
// The label is owned by parent, so Qt deletes it with the group box; its geometry is fixed rather
// than laid out.
QLabel *infoLabel(QWidget *parent, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    label->setFont(font);
    label->setGeometry(geometry);
    return label;
}
} // namespace

TFormInfo::TFormInfo(QWidget *parent)
    : Form(parent)
{
    setWindowTitle(QStringLiteral("Info"));
    // CustomizeWindowHint drops the default title-bar buttons, so only the title and a close
    // button remain.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(369, 168);
    setWindowIcon(programIcon());

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setGeometry(8, 4, 353, 157);
    Label1 = infoLabel(GroupBox1, QStringLiteral("Alibispeicher Softwaremodul Tarnet [54]"),
                       QRect(16, 16, 321, 14));
    Label2 = infoLabel(GroupBox1, QStringLiteral("Version 1.0"), QRect(16, 40, 97, 16));
    Label12 = infoLabel(GroupBox1, QStringLiteral("12/2026"), QRect(120, 40, 73, 16));
    Label15 = infoLabel(GroupBox1, QStringLiteral("(XP-Edition)"), QRect(208, 40, 73, 16));
    Image1 = new QLabel(GroupBox1);
    Image1->setGeometry(48, 96, 32, 32);
    Image1->setScaledContents(true);
    Image1->setPixmap(programIcon().pixmap(32, 32));

    widenToWholeTexts(this);
    centreOnScreen(this);
}

} // namespace alibi

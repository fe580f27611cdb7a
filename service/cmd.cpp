#include "cmd.h"

#include "servicetool.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

TFcmd::TFcmd(ServiceTool &app) : m_app(app)
{
    setWindowTitle(tr("Edit INI-File"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    EditCmd = new QLineEdit(QStringLiteral("VQD.INI"), this);
    EditCmd->setGeometry(8, 8, 457, 23);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(12);
    EditCmd->setFont(arial);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    SpeedButton1->setGeometry(476, 8, 25, 24);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(8, 40, 497, 417);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont bold = Memo1->font();
    bold.setBold(true);
    bold.setPixelSize(13);
    Memo1->setFont(bold);
    Memo1->setPlainText(tr("; no data"));

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), tr("read from VQD"), this);
    BitBtn1->setGeometry(24, 464, 145, 25);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_ArrowUp), tr("send to VQD"), this);
    BitBtn2->setGeometry(184, 464, 145, 25);
    BitBtn3 = new QPushButton(tr("Print"), this);
    BitBtn3->setGeometry(344, 464, 145, 25);
    setTabOrder(Memo1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);
    setTabOrder(BitBtn3, EditCmd);
    resize(516, 496);
}

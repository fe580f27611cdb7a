#pragma once

#include "dialogs.h"

#include <QPrinter>

#include <QList>
#include <QQueue>
#include <QString>

// Answers the programs' modal questions from a script, and records every
// message box, so a test can drive a window without a person.
class ScriptedDialogs : public Dialogs {
public:
    struct Message {
        Icon icon;
        QString title;
        QString text;
    };

    ScriptedDialogs() { Dialogs::install(this); }
    ~ScriptedDialogs() override { Dialogs::install(nullptr); }

    // An empty answer means "cancelled".
    QQueue<QString> openAnswers;
    QQueue<QString> saveAnswers;
    QQueue<QString> portAnswers;
    QQueue<bool> printAnswers;

    QList<FileDialogRequest> openRequests;
    QList<FileDialogRequest> saveRequests;
    QList<QStringList> portRequests;
    int printRequests = 0;
    // When set, a confirmed print dialog sends the job to this PDF file.
    QString pdfFile;
    QList<Message> messages;

    bool openFile(QWidget *, const FileDialogRequest &r, QString *chosen) override
    {
        openRequests << r;
        return take(openAnswers, chosen);
    }
    bool saveFile(QWidget *, const FileDialogRequest &r, QString *chosen) override
    {
        saveRequests << r;
        return take(saveAnswers, chosen);
    }
    bool print(QWidget *, QPrinter *printer) override
    {
        ++printRequests;
        const bool ok = printAnswers.isEmpty() ? false : printAnswers.dequeue();
        if (ok && !pdfFile.isEmpty()) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdfFile);
        }
        return ok;
    }
    bool choosePort(QWidget *, const QStringList &ports, QString *chosen) override
    {
        portRequests << ports;
        return take(portAnswers, chosen);
    }
    void message(QWidget *, Icon icon, const QString &title, const QString &text) override
    {
        messages << Message{icon, title, text};
    }

private:
    static bool take(QQueue<QString> &answers, QString *chosen)
    {
        if (answers.isEmpty())
            return false;
        const QString a = answers.dequeue();
        if (a.isEmpty())
            return false;
        *chosen = a;
        return true;
    }
};

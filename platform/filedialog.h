#pragma once

#include "dialogs.h"

class QWidget;

// A file dialog component, for opening or saving, whose settings the windows
// assign before each use; it asks through the dialogs seam.
class FileDialogComponent {
public:
    enum class Kind { Open, Save };
    explicit FileDialogComponent(Kind kind, QWidget *owner = nullptr)
        : m_kind(kind)
        , m_owner(owner)
    {
    }

    QString Filter;
    QString Title;
    // The proposed name before Execute; the chosen full path after a confirmed one.
    QString FileName;
    QString DefaultExt;

    // True when the user confirmed a file.
    bool Execute();
    // Assigns filter, title, file name and default extension, in that order,
    // then runs the dialog. The settings stay for the next user of a shared
    // dialog.
    bool Execute(const FileDialogRequest &settings);

private:
    Kind m_kind;
    QWidget *m_owner;
};

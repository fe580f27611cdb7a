/*
 * Runs an open or save question through the current Dialogs instance with the component's public
 * settings, and writes the confirmed path back into FileName.
 */
#include "filedialog.h"

bool FileDialogComponent::Execute()
{
    const FileDialogRequest request{Filter, Title, FileName, DefaultExt};
    QString chosen;
    Dialogs &d = Dialogs::instance();
    const bool ok = m_kind == Kind::Open ? d.openFile(m_owner, request, &chosen)
                                         : d.saveFile(m_owner, request, &chosen);
    // A cancelled dialog leaves FileName as the proposed name.
    if (ok)
        FileName = chosen;
    return ok;
}

bool FileDialogComponent::Execute(const FileDialogRequest &settings)
{
    Filter = settings.filter;
    Title = settings.title;
    FileName = settings.fileName;
    DefaultExt = settings.defaultExt;
    return Execute();
}

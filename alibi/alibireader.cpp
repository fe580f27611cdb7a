/*
 * Builds the program object: keeps the arguments, uses this process's own file when no program
 * file is named, and creates the main, FTP and info windows in that order.
 */
#include "alibireader.h"

#include "Info.h"
#include "ftp.h"
#include "main.h"

#include <QCoreApplication>

namespace alibi {

AlibiReader::AlibiReader(const QStringList &arguments, const QString &programFile)
    : m_arguments(arguments)
    , m_programFile(programFile.isEmpty() ? QCoreApplication::applicationFilePath() : programFile)
{
    m_form1 = std::make_unique<TForm1>(*this);
    m_fftp = std::make_unique<Tfftp>(*this);
    m_formInfo = std::make_unique<TFormInfo>();
}

AlibiReader::~AlibiReader() = default;

void AlibiReader::start()
{
    m_form1->showForm();
}

} // namespace alibi

#pragma once

#include <QStringList>
#include <memory>

namespace alibi {

class TForm1;
class Tfftp;
class TFormInfo;

// The alibi reader's program object: creates its three windows in order (the
// first is the main window), owns them for the whole run, and is how the
// windows reach each other. A test builds a fresh one per case.
class AlibiReader {
public:
    // arguments as the program was started, the program file first. The
    // program file's folder holds the icon file and is searched for the
    // months shown; empty means this process's own file (a test may name
    // another).
    explicit AlibiReader(const QStringList &arguments, const QString &programFile = {});
    ~AlibiReader();
    AlibiReader(const AlibiReader &) = delete;
    AlibiReader &operator=(const AlibiReader &) = delete;

    TForm1 &Form1() const { return *m_form1; }
    Tfftp &fftp() const { return *m_fftp; }
    TFormInfo &FormInfo() const { return *m_formInfo; }

    const QStringList &arguments() const { return m_arguments; }
    const QString &programFile() const { return m_programFile; }

    // Shows the main window; its first activation does the set-up.
    void start();

private:
    QStringList m_arguments;
    QString m_programFile;
    // In the order of creation: they are destroyed in the reverse order.
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<Tfftp> m_fftp;
    std::unique_ptr<TFormInfo> m_formInfo;
};

} // namespace alibi

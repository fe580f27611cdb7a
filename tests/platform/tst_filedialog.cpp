// The file dialog the windows open, as the user sees it: the filter's
// description as the window writes it, the list filtered by its pattern, the
// name field starting with the proposed name, and a pattern that is no file.
#include "filedialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

class TestFileDialog : public QObject {
    Q_OBJECT
private slots:
    // The dialog opens in the working folder, and later in the one it was
    // last left in: one folder for the whole suite.
    void initTestCase() { QVERIFY(QDir::setCurrent(m_dir.path())); }
    void cleanup()
    {
        for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(m_dir.filePath(name));
    }
    void showsTheWindowsSettings_data();
    void showsTheWindowsSettings();
    void aPatternIsNoFile();
    void settingsStayForTheNextUser();

private:
    QTemporaryDir m_dir;
};

namespace {

// Runs the step with the file dialog once it is up, then leaves it as the
// step did (accepted or still open: then it is cancelled).
void withDialog(std::function<void(QFileDialog *)> step)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, step] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        step(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    poll->start(10);
}

// The names the dialog's list shows in its folder.
QStringList listedNames(QFileDialog *dialog)
{
    auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
    QStringList names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names << view->model()->index(row, 0, root).data().toString();
    names.sort();
    return names;
}

} // namespace

void TestFileDialog::showsTheWindowsSettings_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("filter"); // as the window sets it: "description|pattern"
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("shown"); // the filter as the dialog shows it
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("configuration file") << false << "INI-File (*.ini)|*.INI"
                                        << "*.INI"
                                        << "INI-File (*.ini)" << QStringList{"OLD.INI", "VQD.INI"};
    QTest::newRow("configuration file, German")
        << false << "Init-Datei (*.ini)|*.INI"
        << "*.INI"
        << "Init-Datei (*.ini)" << QStringList{"OLD.INI", "VQD.INI"};
    QTest::newRow("record file") << false << "Alibispeicher (*.mem)|*.MEM"
                                 << "*.MEM"
                                 << "Alibispeicher (*.mem)" << QStringList{"T47_0307.MEM"};
    QTest::newRow("download target, a module file proposed")
        << true << "Alibispeicher (*.mem)|*.MEM"
        << "T47_0426.MEM"
        << "Alibispeicher (*.mem)" << QStringList{"T47_0307.MEM"};
    QTest::newRow("firmware file") << false << "Software-Module (vqd*.exe)|VQD*.EXE"
                                   << "VQD*.EXE"
                                   << "Software-Module (vqd*.exe)" << QStringList{"VQD_G1.EXE"};
}

void TestFileDialog::showsTheWindowsSettings()
{
    QFETCH(bool, save);
    QFETCH(QString, filter);
    QFETCH(QString, fileName);
    QFETCH(QString, shown);
    QFETCH(QStringList, listed);
    for (const char *name : {"VQD.INI", "OLD.INI", "T47_0307.MEM", "VQD_G1.EXE", "notes.txt"}) {
        QFile f(m_dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    QString comboText;
    QStringList comboItems;
    QString nameField;
    QStringList names;
    withDialog([&](QFileDialog *dialog) {
        auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        comboText = combo->currentText();
        for (int i = 0; i < combo->count(); ++i)
            comboItems << combo->itemText(i);
        nameField = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
        // The folder is read in the background.
        QTRY_COMPARE_WITH_TIMEOUT(listedNames(dialog).size(), listed.size(), 10000);
        names = listedNames(dialog);
    });
    FileDialogComponent component(save ? FileDialogComponent::Kind::Save
                                       : FileDialogComponent::Kind::Open);
    const bool confirmed = component.Execute({filter, QStringLiteral("Title"), fileName, {}});

    QVERIFY(!confirmed);
    QCOMPARE(comboItems, QStringList{shown});
    QCOMPARE(comboText, shown);
    QCOMPARE(nameField, fileName);
    QCOMPARE(names, listed);
}

void TestFileDialog::aPatternIsNoFile()
{
    bool stayedOpen = false;
    withDialog([&](QFileDialog *dialog) {
        // Enter on the proposed pattern: no file chosen yet.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QTest::keyClick(name, Qt::Key_Return);
        stayedOpen = dialog->isVisible();
        name->setText(QStringLiteral("VQD.INI"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    FileDialogComponent component(FileDialogComponent::Kind::Open);
    const bool confirmed = component.Execute({QStringLiteral("INI-File (*.ini)|*.INI"),
                                              QStringLiteral("Select INI-File"),
                                              QStringLiteral("*.INI"), QStringLiteral("INI")});

    QVERIFY(stayedOpen);
    QVERIFY(confirmed);
    QCOMPARE(component.FileName, QDir(m_dir.path()).filePath(QStringLiteral("VQD.INI")));
}

void TestFileDialog::settingsStayForTheNextUser()
{
    // The service tool's windows share one open dialog: what one set stays
    // until another sets its own.
    withDialog([](QFileDialog *) {});
    FileDialogComponent shared(FileDialogComponent::Kind::Open);
    QVERIFY(!shared.Execute({QStringLiteral("INI-File (*.ini)|*.INI"),
                             QStringLiteral("Select INI-File"), QStringLiteral("*.INI"),
                             QStringLiteral("INI")}));
    QCOMPARE(shared.Filter, QStringLiteral("INI-File (*.ini)|*.INI"));
    QCOMPARE(shared.Title, QStringLiteral("Select INI-File"));
    QCOMPARE(shared.FileName, QStringLiteral("*.INI"));
    QCOMPARE(shared.DefaultExt, QStringLiteral("INI"));
}

QTEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"

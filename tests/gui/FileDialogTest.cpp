// The file dialogs themselves, as the operator meets them: names typed into
// the real dialog and Enter pressed.

#include "fw/FileDialog.h"
#include "GuiTests.h"
#include "fw/CommandIds.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace steprig::test {

namespace {

// Types one name into each showing of the file dialog and presses Enter;
// records what each showing offered. Cancels once the names run out.
class FileDialogOperator : public QObject {
public:
    explicit FileDialogOperator(QStringList names) : m_names(std::move(names)) {
        qApp->installEventFilter(this);
        connect(&m_tick, &QTimer::timeout, this, [this] { Act(); });
        m_tick.start(10);
    }
    ~FileDialogOperator() override { qApp->removeEventFilter(this); }

    // Per showing: the name field's text and the selected filter, and the
    // dialog's title.
    QStringList m_offered;
    QStringList m_titles;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QFileDialog*>(watched))
            ++m_shown;
        return QObject::eventFilter(watched, event);
    }

private:
    void Act() {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible() || m_handled == m_shown)
            return;
        ++m_handled;
        auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        m_offered << (edit ? edit->text() : QString()) + " | " + dlg->selectedNameFilter();
        m_titles << dlg->windowTitle();
        if (m_names.isEmpty() || !edit) {
            dlg->reject();
            return;
        }
        edit->setText(m_names.takeFirst());
        QTest::keyClick(edit, Qt::Key_Return);
    }

    QStringList m_names;
    QTimer m_tick;
    int m_shown = 0;
    int m_handled = 0;
};

} // namespace

class FileDialogTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_oldDir;

private slots:
    void init() {
        m_oldDir = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }
    void cleanup() { QDir::setCurrent(m_oldDir); }

    // A name with wildcards is a filter to show, never a file to write.
    void SaveDialog_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("chosen");
        const QString start = "*.txt | *.txt";
        QTest::newRow("a name gets the default extension")
            << QStringList{"set"} << QStringList{start} << "set.txt";
        QTest::newRow("the initial pattern is taken as the filter")
            << QStringList{"*.txt", "set"} << QStringList{start, start} << "set.txt";
        QTest::newRow("another pattern becomes the filter")
            << QStringList{"p?.txt", "p1.txt"} << QStringList{start, "p?.txt | p?.txt"} << "p1.txt";
        QTest::newRow("cancel") << QStringList{} << QStringList{start} << "";
    }
    void SaveDialog() {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, offered);
        QFETCH(QString, chosen);
        FileDialogOperator op(typed);
        CFileDialog dlg(false, "txt", "*.txt", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, "*.txt");
        const int result = dlg.DoModal();
        QCOMPARE(op.m_offered, offered);
        QCOMPARE(result, chosen.isEmpty() ? IDCANCEL : IDOK);
        if (!chosen.isEmpty())
            QCOMPARE(QString::fromStdString(dlg.GetPathName()),
                     QDir(m_dir.path()).filePath(chosen));
    }

    // The usual titles, not the program's name.
    void Titles_data() {
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("title");
        QTest::newRow("save") << false << "Save As";
        QTest::newRow("open") << true << "Open";
    }
    void Titles() {
        QFETCH(bool, open);
        QFETCH(QString, title);
        FileDialogOperator op({});
        CFileDialog dlg(open, "txt", "*.txt", open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT,
                        "*.txt");
        QCOMPARE(dlg.DoModal(), IDCANCEL);
        QCOMPARE(op.m_titles, QStringList{title});
    }
};

int RunFileDialogTests(int argc, char** argv) {
    FileDialogTest t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace steprig::test

#include "FileDialogTest.moc"

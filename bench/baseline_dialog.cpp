// The smallest Qt Widgets dialog program: the baseline the start-up time and
// memory of Steprig are compared with.
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle("Baseline");
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QPushButton("OK", &dialog));
    dialog.show();
    return dialog.exec();
}

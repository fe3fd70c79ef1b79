// Prints where the main window's controls lie, in pixels of the window, on
// the display and with the font the program itself would use there: the
// program's own template and dialog-unit conversion, no guessing.
//
//   e2e_control_rect ID...   prints "window W H", then "ID X Y W H" per ID
//                            (nothing for an unknown ID); exit 0.

#include "fw/qt/DialogUnits.h"
#include "res/Resources.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const steprig::DialogTemplate& t = steprig::MainDialogTemplate();
    const steprig::CDialogUnits units(steprig::DialogFont(t.pointSize));
    std::printf("window %d %d\n", units.X(t.w), units.Y(t.h));
    for (int i = 1; i < argc; ++i) {
        const int id = std::atoi(argv[i]);
        for (const steprig::ControlTemplate& c : t.controls) {
            if (c.id != id)
                continue;
            const QRect r = units.Rect(c.x, c.y, c.w, c.h);
            std::printf("%d %d %d %d %d\n", id, r.x(), r.y(), r.width(), r.height());
        }
    }
    return 0;
}

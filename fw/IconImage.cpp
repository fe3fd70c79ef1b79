/*
 * Renders a scalable image into square pixmaps and gathers them into one icon at seven sizes.
 */
#include "fw/IconImage.h"

#include <QPainter>
#include <QSvgRenderer>

namespace steprig {

QPixmap IconPixmap(const QString& path, int size) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return QPixmap();
    QPixmap pixmap(size, size);
    // The pixmap is filled transparent first so that areas the image leaves undrawn stay
    // see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

QIcon IconFromImage(const QString& path) {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QPixmap pixmap = IconPixmap(path, size);
        // An unreadable image adds no sizes, so the icon comes back empty.
        if (!pixmap.isNull())
            icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace steprig

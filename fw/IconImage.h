// Icons drawn from a scalable image at the sizes a desktop asks for.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace steprig {

// The image at size x size pixels; a null pixmap when the image cannot be read.
QPixmap IconPixmap(const QString& path, int size);
// An icon holding the image at the usual sizes, 16 to 256 pixels.
QIcon IconFromImage(const QString& path);

} // namespace steprig

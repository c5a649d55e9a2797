// The program's icon for the desktop's icon theme: PNG files of the sizes
// the theme looks for and one SVG, all drawn from the icon resource, so the
// menu shows what the program's own window shows.
#include "platform/device/device.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextStream>
#include <cstdio>

namespace {

const int PngSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

QImage IconImage(const ResIcon &icon)
{
    QImage image(icon.width, icon.height, QImage::Format_ARGB32);
    for (int y = 0; y < icon.height; y++)
        for (int x = 0; x < icon.width; x++)
            image.setPixel(x, y, icon.argb[y * icon.width + x]);
    return image;
}

// Whole multiples keep the icon's pixels square and sharp; a size between
// two multiples is smoothed down from the larger one.
QImage IconAtSize(const QImage &icon, int size)
{
    const int factor = (size + icon.width() - 1) / icon.width();
    QImage big = icon.scaled(icon.width() * factor, icon.height() * factor, Qt::IgnoreAspectRatio,
                             Qt::FastTransformation);
    if (big.width() == size && big.height() == size)
        return big;
    return big.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// One rectangle for each run of equal opaque pixels in a row.
QString IconSvg(const QImage &icon)
{
    QString svg;
    QTextStream out(&svg);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << icon.width() << "\" height=\"" << icon.height()
        << "\" viewBox=\"0 0 " << icon.width() << ' ' << icon.height() << "\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < icon.height(); y++) {
        for (int x = 0; x < icon.width();) {
            const QRgb c = icon.pixel(x, y);
            int end = x + 1;
            while (end < icon.width() && icon.pixel(end, y) == c)
                end++;
            if (qAlpha(c) > 0) {
                out << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << end - x << "\" height=\"1\" fill=\""
                    << QColor(c).name() << '"';
                if (qAlpha(c) < 255)
                    out << " fill-opacity=\"" << qAlpha(c) / 255.0 << '"';
                out << "/>\n";
            }
            x = end;
        }
    }
    out << "</svg>\n";
    return svg;
}

bool WriteText(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0 && file.flush();
}

}  // namespace

int PlatformIconsMain(int argc, char **argv, const ResourceTable *resources, UINT iconId, const char *name)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    HINSTANCE__ instance{resources};
    const ResIcon *icon = FindResIcon(&instance, iconId);
    if (icon == nullptr) {
        fprintf(stderr, "%s: the program has no icon %u\n", argv[0], iconId);
        return 1;
    }
    const QImage image = IconImage(*icon);
    const QString root = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/hicolor/");
    const QString file = QStringLiteral("/apps/") + QString::fromUtf8(name);
    for (int size : PngSizes) {
        const QString dir = root + QStringLiteral("%1x%1").arg(size);
        if (!QDir().mkpath(dir + QStringLiteral("/apps")) || !IconAtSize(image, size).save(dir + file + ".png")) {
            fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(dir + file + ".png"));
            return 1;
        }
    }
    const QString svg = root + QStringLiteral("scalable") + file + ".svg";
    if (!QDir().mkpath(root + QStringLiteral("scalable/apps")) || !WriteText(svg, IconSvg(image))) {
        fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(svg));
        return 1;
    }
    return 0;
}
